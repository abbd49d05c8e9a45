// Defines one global int, zero at start, and no code.
int orvel_tmp_rfid;
