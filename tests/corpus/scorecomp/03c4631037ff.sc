
#M1
#b
@incl