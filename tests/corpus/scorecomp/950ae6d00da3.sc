#sm#5
#
#M1
#smf
# i9
# 0
vco track0
	poff 64
	metro 100# evem
	D q,e
	NoTED E 0,q
	G q
	REST h
	TIE e
	P