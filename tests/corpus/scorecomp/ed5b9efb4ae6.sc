VCO
	#sm
#i 5
	ccont 0 7 100€
	ccont 0 7 100 5
	ccont 0 7 100€ff 64
	metro 100 
end
#metaeot 96
vco track1
	poff 64
	note HC 19 100
9
	ccont 0 7 100 5
	ccoIE  w

G 0€
	