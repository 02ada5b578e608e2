#smf0
#
#m
vco track0
	poff 64
	metro 100 
end
#m6
vco track100
end
