// Every delimitation method, in the order that `dovel delimit --help` lists them: one line each,
// naming the `Method` that its unit defines (`const dovel::delimit::Method NAMEMethod`). Included
// where the list is needed with DOVEL_METHOD defined; included without it (as every installed
// header is compiled on its own) it says nothing.
#ifdef DOVEL_METHOD
DOVEL_METHOD(mptp)
DOVEL_METHOD(ptp)
DOVEL_METHOD(gmyc)
DOVEL_METHOD(threshold)
#endif
