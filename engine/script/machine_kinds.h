// The kinds of the machine's instruction records (machine_code.h), as one
// list: each line is GW_SCRIPT_INS(name). Operand modes in the names: V a
// variable's slot ([36 slot]), C a constant ([1 value]).
// No include guard: the list is expanded more than once.

// Bookkeeping.
GW_SCRIPT_INS(STUB)       // not translated yet
GW_SCRIPT_INS(END)        // the code's end: the run is over
GW_SCRIPT_INS(GENERIC)    // one opcode run by the byte interpreter

// One opcode each, operands decoded.
GW_SCRIPT_INS(PUSH_INT)   // [1 c]
GW_SCRIPT_INS(PUSH_STR)   // [2 text]
GW_SCRIPT_INS(PUSH_VAR)   // [36 slot]
GW_SCRIPT_INS(ASSIGN)     // [38 slot]
GW_SCRIPT_INS(ASSIGN_OP)  // [39 slot op]
GW_SCRIPT_INS(STEP)       // [32-35 slot]
GW_SCRIPT_INS(BIN)        // [6-23]
GW_SCRIPT_INS(UNARY)      // [3-5]
GW_SCRIPT_INS(IF)         // [24 jump]
GW_SCRIPT_INS(IFF)        // [29 jump]: a test that holds runs in the byte interpreter, which rewrites the code
GW_SCRIPT_INS(LINE)       // [25 line]
GW_SCRIPT_INS(DROP)       // [26]
GW_SCRIPT_INS(JUMP)       // [28 jump]
GW_SCRIPT_INS(CALL)       // [30 function]
GW_SCRIPT_INS(RETURN)     // [31]
GW_SCRIPT_INS(INDEX)      // [40]
GW_SCRIPT_INS(AND_JUMP)   // [44 jump]
GW_SCRIPT_INS(OR_JUMP)    // [45 jump]
GW_SCRIPT_INS(TO_INT)     // [42]
GW_SCRIPT_INS(BUILTIN)    // [0, 27, 46-255]: a built-in called through the host

// Sequences run as one step. Where a binary operator is part of one, the
// kinds come in threes: _ADD, _SUB and _ANY (every other operator).
#define GW_SCRIPT_OPS(prefix) GW_SCRIPT_INS(prefix##_ADD) GW_SCRIPT_INS(prefix##_SUB) GW_SCRIPT_INS(prefix##_ANY)
#define GW_SCRIPT_TESTS(prefix)                                                          \
  GW_SCRIPT_INS(prefix##_EQ) GW_SCRIPT_INS(prefix##_NE) GW_SCRIPT_INS(prefix##_GT)      \
  GW_SCRIPT_INS(prefix##_LT) GW_SCRIPT_INS(prefix##_GE) GW_SCRIPT_INS(prefix##_LE)
GW_SCRIPT_INS(TEST1)                 // [36 v][24 jump]
// [x][y][compare][24 jump]; the first merged kind
GW_SCRIPT_TESTS(TEST_VV)
GW_SCRIPT_TESTS(TEST_VC)
GW_SCRIPT_TESTS(TEST_CV)
// [32-35 a][25 line][28 jump] and the test the jump goes to: a loop's step.
// S: the test's first operand is the stepped variable.
GW_SCRIPT_TESTS(STEP_TEST_VV)
GW_SCRIPT_TESTS(STEP_TEST_VC)
GW_SCRIPT_TESTS(STEP_TEST_CV)
GW_SCRIPT_TESTS(STEP_TEST_SV)
GW_SCRIPT_TESTS(STEP_TEST_SC)
GW_SCRIPT_INS(STEP_LINE)             // [32-35 a][25 line]
GW_SCRIPT_INS(SET_V_LINE)            // [x][38 a][25 line]
GW_SCRIPT_INS(SET_C_LINE)
GW_SCRIPT_INS(SET_V_DROP)            // [x][38 a][26]: an argument stored
GW_SCRIPT_INS(SET_C_DROP)
GW_SCRIPT_OPS(SETBIN_VV_LINE)        // [x][y][op][38 a][25 line]
GW_SCRIPT_OPS(SETBIN_VC_LINE)
GW_SCRIPT_OPS(SETBIN_CV_LINE)
GW_SCRIPT_OPS(SETBIN_VV_DROP)        // [x][y][op][38 a][26]
GW_SCRIPT_OPS(SETBIN_VC_DROP)
GW_SCRIPT_OPS(SETBIN_CV_DROP)
GW_SCRIPT_INS(APPEND_V_LINE)         // [36 a][36 b][8][38 a][25 line], strings or integers
GW_SCRIPT_INS(APPEND_C_LINE)         // [36 a][2 text][8][38 a][25 line]
GW_SCRIPT_OPS(OPSET_V_LINE)          // [x][39 a op][25 line]
GW_SCRIPT_OPS(OPSET_C_LINE)
GW_SCRIPT_OPS(OPSET_ELEM_LINE)       // [36 i][40][36 arr][39 a op][25 line]
GW_SCRIPT_INS(INDEX_V)               // [36 v][40]
GW_SCRIPT_INS(INDEX_C)               // [1 c][40]
GW_SCRIPT_INS(INDEX_STEP)            // [32-35 v][40]
GW_SCRIPT_OPS(INDEX_BIN_VV)          // [x][y][op][40]
GW_SCRIPT_OPS(INDEX_BIN_VC)
GW_SCRIPT_OPS(INDEX_BIN_CV)
GW_SCRIPT_INS(PUSH_ELEM)             // [36 i][40][36 arr]
GW_SCRIPT_OPS(PUSH_ELEM_BIN_VV)      // [x][y][op][40][36 arr]: arr[x op y] pushed
GW_SCRIPT_OPS(PUSH_ELEM_BIN_VC)
GW_SCRIPT_OPS(PUSH_ELEM_BIN_CV)
GW_SCRIPT_OPS(ELEMSET_BIN_VV)        // [x][y][op][36 i][40][38 arr][25 line]
GW_SCRIPT_OPS(ELEMSET_BIN_VC)
GW_SCRIPT_OPS(ELEMSET_BIN_CV)
GW_SCRIPT_OPS(ELEMSET_V_BIN_VV)      // [36 v][x][y][op][40][38 arr][25 line]: arr[x op y] = v;
GW_SCRIPT_OPS(ELEMSET_V_BIN_VC)
GW_SCRIPT_OPS(ELEMSET_V_BIN_CV)
GW_SCRIPT_INS(SET_TOP_LINE)          // [38 a][25 line]
GW_SCRIPT_INS(BUILTIN_LINE)          // [0, 27, 46-255][25 line]: a built-in called as a statement
GW_SCRIPT_INS(RETURN_V)              // [36 v][31]
GW_SCRIPT_OPS(PUSHBIN_VV)            // [x][y][op]: the result pushed
GW_SCRIPT_OPS(PUSHBIN_VC)
GW_SCRIPT_OPS(PUSHBIN_CV)
GW_SCRIPT_OPS(PUSH_V_BIN_VV)         // [36 v][x][y][op]: v pushed, then the result
GW_SCRIPT_OPS(PUSH_V_BIN_VC)
GW_SCRIPT_OPS(PUSH_V_BIN_CV)
GW_SCRIPT_OPS(BIN_TV)                // [36 v][op]: top = top op v
GW_SCRIPT_OPS(BIN_TC)                // [1 c][op]: top = top op c
GW_SCRIPT_INS(BIN_T_VV)              // [x][y][op2][op]: top = top op (x op2 y)
GW_SCRIPT_INS(BIN_T_VC)
GW_SCRIPT_INS(BIN_T_CV)
GW_SCRIPT_OPS(SETBIN_TV_LINE)        // [36 v][op][38 a][25 line]: a = top op v, the top dropped
GW_SCRIPT_OPS(SETBIN_TC_LINE)        // [1 c][op][38 a][25 line]
GW_SCRIPT_INS(OPSET_TOP_LINE)        // [39 a op][25 line]: a op= top
GW_SCRIPT_INS(OPSET_TV_LINE)         // [36 v][op2][39 a op][25 line]: a op= top op2 v
GW_SCRIPT_INS(OPSET_TC_LINE)         // [1 c][op2][39 a op][25 line]
GW_SCRIPT_INS(SET_ELEM_LINE)         // [36 i][40][36 arr][38 a][25 line]
GW_SCRIPT_INS(SET_TOP_ELEM_LINE)     // [36 i][40][38 arr][25 line]: arr[i] = top, the statement's one value
GW_SCRIPT_INS(OPSET_BIN_VV_LINE)     // [x][y][op2][39 a op][25 line]: a op= x op2 y
GW_SCRIPT_INS(OPSET_BIN_VC_LINE)
GW_SCRIPT_INS(OPSET_BIN_CV_LINE)
// T: the value on top of the stack; TT: the two top values.
GW_SCRIPT_TESTS(TEST_TT)             // [compare][24 jump]
GW_SCRIPT_TESTS(TEST_TV)             // [36 v][compare][24 jump]
GW_SCRIPT_TESTS(TEST_TC)             // [1 c][compare][24 jump]
GW_SCRIPT_TESTS(TEST_T_BIN_V)        // [36 v][op][compare][24 jump]: the value below the top against top op v
GW_SCRIPT_TESTS(TEST_T_BIN_C)        // [1 c][op][compare][24 jump]
GW_SCRIPT_INS(TEST_TEXT_EQ)          // [36 v][2 text][13][24 jump] on a string variable
GW_SCRIPT_INS(TEST_TEXT_NE)          // [36 v][2 text][20][24 jump]
// E: a chain of two or three operands, [y1][y2][op] or [y1][y2][op][y3][op2]
// (variables or constants, by bits 0-2 of `modes`), computed left to right;
// bits 3-5 of `modes` the outcomes of the comparison that hold (less, equal,
// greater).
GW_SCRIPT_INS(TEST_VE)               // [36 v][chain][compare][24 jump]
GW_SCRIPT_INS(STEP_TEST_VE)          // [32-35 a][25 line][28 jump] and the test the jump goes to
// A STEP_TEST_S record whose true branch is one merged statement that goes
// straight back to it: the whole loop runs in one record, one kind per body
// (GW_SCRIPT_LOOP_BODIES in machine_code.h). In `op`, bits 0-2 the outcomes
// of the comparison that hold (less, equal, greater), bit 3 set when the test
// compares with a constant.
#define GW_SCRIPT_LOOP_KIND(body) GW_SCRIPT_INS(LOOP_##body)
GW_SCRIPT_LOOP_BODIES(GW_SCRIPT_LOOP_KIND)
#undef GW_SCRIPT_LOOP_KIND
#undef GW_SCRIPT_TESTS
#undef GW_SCRIPT_OPS
