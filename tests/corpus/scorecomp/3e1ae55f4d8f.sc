
@inclu