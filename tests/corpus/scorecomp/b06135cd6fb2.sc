VCO
	#sm
#i 5
	ccont 0 7 100€
	ccont 0 7 100 5
	ccont 0 7 100€
	ccont 0 7 100 5
	ccont 0 7 100€
	