#smf
#mi8
#5
#
#M1
#3
#Arb
#m96
vco tr"c "
	