#smf
#mi8
#5
@includk  5
