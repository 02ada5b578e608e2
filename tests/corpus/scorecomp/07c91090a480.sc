VCO
	patch 5
	
#mr8
#5
@includ