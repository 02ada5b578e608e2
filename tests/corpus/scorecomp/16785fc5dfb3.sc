VCO
	#sm
# 
# s0
@include 	et