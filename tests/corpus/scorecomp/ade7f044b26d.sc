

#Mb
@inc