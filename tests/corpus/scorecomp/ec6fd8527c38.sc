#smf
#mi8
#5
#
#M1
# 3
#Arb
#m96
vco track0
	poff 64#smf
#mi8
#6
@in¾b
#