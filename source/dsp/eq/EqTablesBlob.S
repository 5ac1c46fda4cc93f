/* Links the fitted equaliser tables (EqTables.bin, produced by tools/eqfit) into the signal-chain
   library as read-only data. MIROVEL_EQ_TABLES_FILE is the quoted path of the file, set by CMake. */

    .section .rodata.mirovel_eq_tables, "a"
    .balign 16
    .globl mirovelEqTablesBegin
    .type mirovelEqTablesBegin, @object
mirovelEqTablesBegin:
    .incbin MIROVEL_EQ_TABLES_FILE
    .globl mirovelEqTablesEnd
    .type mirovelEqTablesEnd, @object
mirovelEqTablesEnd:
    .size mirovelEqTablesBegin, mirovelEqTablesEnd - mirovelEqTablesBegin

    .section .note.GNU-stack, "", @progbits
