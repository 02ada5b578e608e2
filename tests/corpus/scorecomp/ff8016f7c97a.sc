VCO
C 0
E 0
G 0
TIE w
KEY Bb
E dq
END
VCO Two
@include notes.sc
END
