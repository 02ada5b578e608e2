#smf
#mi9
# 0
vco track0
	poff 64
	metro 100# evem
	D q,e
	NoTED E 0,q
	G q
	REST h
	TIE e
	PATCH 5
LLLC	CCONT q00
	