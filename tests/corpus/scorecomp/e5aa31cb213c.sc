#smf
#mi8
#5
#
#m96
# 3
#Arb
#

vco track0
	poff 64
	metro 1
	sig 3 4
	key Eb
	patch 5
	ccont 0 7 100
	note C 0