VCO
C 0
E 0
G 0
TIE w
KEY Bb
E dq
G 0
TIE w
KEY Bb
E dq
#sm#
#mör0
TIE w
KEY Bb
	metro 128 
	sig 3 4
	key Fb
	ME