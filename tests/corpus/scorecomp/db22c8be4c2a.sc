VCO
	patch 5
	ccont 0 7 100 	n
C 0
E 0
G 0
TIE w
KEY Bb
< dq
K