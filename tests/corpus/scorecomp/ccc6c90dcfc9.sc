#smf
#mé8
0xg#15
	