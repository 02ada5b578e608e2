# included notes
C q
D q,e 90
