#smf
#mi8
#5
#
#M1
# 
#
vco track04
	metro 120 
	sig 3 4
	key Eb
	patch 5
	ccont 0 7 100 
	note En 12 64
	2 64
	note En 12 6En 12 64
