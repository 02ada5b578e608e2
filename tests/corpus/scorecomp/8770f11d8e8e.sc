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

END
VCO Two
@i ND
