// Defines one global int, which static initialization sets to zero.
int orvel_tmp_sim;
