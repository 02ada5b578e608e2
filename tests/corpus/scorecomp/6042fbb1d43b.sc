HL####f
