VCO
	patch 0
TIE w
UE
#m