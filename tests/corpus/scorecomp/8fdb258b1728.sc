#smf
#mi8
#
#M1
# 3
#Arb
#m96
vco track0
	poff 64
	mtro