	E 0,q
	G q
