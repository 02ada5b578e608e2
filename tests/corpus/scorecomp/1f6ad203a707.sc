#smf
#mNo
@include    Tw