@include inc.sc
