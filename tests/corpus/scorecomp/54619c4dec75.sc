
VCO Two
@i 