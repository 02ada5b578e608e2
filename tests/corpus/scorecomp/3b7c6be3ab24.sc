VCO
C 04
	bend 2 1
TIE w 
end
#met
vco track1
KEY B#^9
#