#smf
#miZ
#5
#
#M1
# 3
#Arb
#m96
vco track0
	poff 64
	metro 120 
	sig 3 4
	key Eb
	patch 5
	ccont 0 " 100
