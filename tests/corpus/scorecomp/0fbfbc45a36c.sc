#smf
#mi
@inclufend
