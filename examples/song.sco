#smfscore v1.1 09/20/89
#midi header: format=1 track count=3 division=120
# scaling factor set to 5
#Meta Text, type=0x03 (Sequence/Track Name)  leng=12
#     Text = <#E#x#a#m#p#l#e# #s#o#n#g#>
#Time signature=4/4  MIDI-clocks/click=24  32nd-notes/24-MIDI-clocks=8
#metaeot 1920
vco track0
	poff 64
	metro 120 
	sig 4 4
	key G
	rest 384
end
#Meta Text, type=0x03 (Sequence/Track Name)  leng=6
#     Text = <#M#e#l#o#d#y#>
#metaeot 1920
vco track1
	poff 64
	chan 0
	patch 73
	ccont 0 7 100
	note G 24 100
	note A 24 84
	note B 24 84
	note HD 24 84
	note HE 24,48 100
	bend 12 160
	bend 12 128
	note HC 24 84
	note A 24 84
	note F# 24 100
	note G 24 84
	note Fn 12 84
	note E 36 84
	note D 48 100
	note G 48 84
end
#Meta Text, type=0x03 (Sequence/Track Name)  leng=6
#     Text = <#C#h#o#r#d#s#>
#metaeot 1920
vco track2
	poff 64
	chan 1
	patch 48
	ccont 0 10 40
	note LLG 0,96 70
	note LLB 0,96 70
	note LD 96 70
	note LC 0,96 70
	note LE 0,96 70
	note LG 96 70
	note LD 0,96 70
	note LF# 0,96 70
	note LA 96 70
	note LLG 0,96 70
	note LLB 0,96 70
	note LD 96 70
end
