#smf
#mi20
# sc5
#0
vco tw
KEY Bb
E dq
END
VCO Two
@incend
#