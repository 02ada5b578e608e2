HLE#smf
