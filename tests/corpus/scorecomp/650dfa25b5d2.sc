VCO
32768 0
G 0
TIE w
KEY Bb
E dq
END
VCO q
END
VCO Two
otes.sc
EN
