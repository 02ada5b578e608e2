#smf20
# sc5
#0
vco track0
PATCH 64
	metro 100 
end
#96
vco track1
	poff 64
	note HC 19 100
end
