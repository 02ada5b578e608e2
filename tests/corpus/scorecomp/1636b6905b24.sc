#smf
@inclde x
#