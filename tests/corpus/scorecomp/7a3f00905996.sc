VCO
	#sm
#i 5
	ccont 0 7 100€
	ccont 0 7 100 5CO
C 0
E dE 0
G 0
0dq
END
VCO 
TIE  w

G 0
0dq
END
VCO O 
TIE  w
	note HC 19 100
9
