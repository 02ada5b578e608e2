#smf
vco trackoun
2 division=120
