// The kinds of the machine's instruction records (machine_code.h), as one
// list: each line is GW_SCRIPT_INS(name). Operands are x, y, w (read) and z
// (written); each names a variable or a constant where it lies, or a value
// above the running function's frame by its depth.
// No include guard: the list is expanded more than once.

// The binary operators, in opcode order (6-23).
#define GW_SCRIPT_BINARY_OPS(X) \
  X(DIV) X(MOD) X(ADD) X(SUB) X(XOR) X(OR) X(AND) X(EQ) X(LOGIC_OR) X(GT) X(LT) X(GE) X(LE) X(MUL) X(NE) \
  X(LOGIC_AND) X(SHR) X(SHL)
// The comparisons a test record branches on.
#define GW_SCRIPT_COMPARISONS(X) X(EQ) X(NE) X(GT) X(LT) X(GE) X(LE)

GW_SCRIPT_INS(STUB)       // not translated yet: translates itself, then runs
GW_SCRIPT_INS(END)        // the code's end: the run is over
GW_SCRIPT_INS(FALLBACK)   // the byte interpreter runs from pos

// Where that pays, a record kind comes in one form per kind of its read
// operands, named by a letter each: A a variable or a constant (at a fixed
// place), F a value above the frame. Other records look each operand up.
#define GW_SCRIPT_MODES2(name) \
  GW_SCRIPT_INS(name##_AA) GW_SCRIPT_INS(name##_AF) GW_SCRIPT_INS(name##_FA) GW_SCRIPT_INS(name##_FF)
#define GW_SCRIPT_MODES1(name) GW_SCRIPT_INS(name##_A) GW_SCRIPT_INS(name##_F)

// Values pushed: z = a value above the frame.
GW_SCRIPT_INS(PUSH)       // z = x
GW_SCRIPT_INS(UNARY)      // z = op x (3-5)
GW_SCRIPT_INS(TO_INT)     // z = (int) x
GW_SCRIPT_INS(STEP)       // z = the variable y stepped by ++ or -- (op 32-35)
GW_SCRIPT_MODES1(ELEM)    // z = element x of the array at slot a
#define GW_SCRIPT_BIN_KIND(op) GW_SCRIPT_MODES2(BIN_##op)   // z = x op y
GW_SCRIPT_BINARY_OPS(GW_SCRIPT_BIN_KIND)
#undef GW_SCRIPT_BIN_KIND

// Statements: a variable (z) or an element set, the value not kept. They
// end a statement (the block start set) or store an argument.
#define GW_SCRIPT_SET_KIND(op) GW_SCRIPT_MODES2(SET_##op)   // variable z = x op y
GW_SCRIPT_BINARY_OPS(GW_SCRIPT_SET_KIND)
#undef GW_SCRIPT_SET_KIND
#define GW_SCRIPT_OPSET_KIND(op) GW_SCRIPT_MODES1(OPSET_##op)   // variable z op= y
GW_SCRIPT_BINARY_OPS(GW_SCRIPT_OPSET_KIND)
#undef GW_SCRIPT_OPSET_KIND
#define GW_SCRIPT_SELF_KIND(op) GW_SCRIPT_MODES1(SELF_##op)   // variable z = z op y, its kind kept
GW_SCRIPT_BINARY_OPS(GW_SCRIPT_SELF_KIND)
#undef GW_SCRIPT_SELF_KIND
GW_SCRIPT_MODES1(STORE)   // variable z = x
GW_SCRIPT_MODES1(ELEM_SET)    // variable z = element x of the array at slot a
GW_SCRIPT_MODES2(ELEM_STORE)  // element y of the array at slot a = x
GW_SCRIPT_INS(LINE)       // a statement's end and nothing else

// Control.
#define GW_SCRIPT_TEST_KIND(op) GW_SCRIPT_MODES2(TEST_##op)   // branch on x op y
GW_SCRIPT_COMPARISONS(GW_SCRIPT_TEST_KIND)
#undef GW_SCRIPT_TEST_KIND
// A loop's step and its test: variable z = z + y as a statement (a step, an
// assignment or op=), the jump back to the test and the test z op w, all
// variables or constants. The jumps that led to the step are charged too.
#define GW_SCRIPT_STEP_TEST_KIND(op) GW_SCRIPT_INS(STEP_TEST_##op)
GW_SCRIPT_COMPARISONS(GW_SCRIPT_STEP_TEST_KIND)
#undef GW_SCRIPT_STEP_TEST_KIND
GW_SCRIPT_MODES1(TEST)    // branch on x != 0
GW_SCRIPT_INS(AND_JUMP)   // x zero: x stays as the value (z), jump
GW_SCRIPT_INS(OR_JUMP)    // x non-zero: the same
GW_SCRIPT_INS(JUMP)       // on to next, the backward jumps on the way charged
GW_SCRIPT_INS(CHARGE)     // backward jumps charged, and on to the next record
GW_SCRIPT_INS(CALL)       // a script function: a frame above the arguments, on to its entry (alt)
GW_SCRIPT_INS(RETURN)     // back to the caller
GW_SCRIPT_MODES1(RETURN_VALUE)  // x the call's value
GW_SCRIPT_INS(BUILTIN)    // a built-in through the host, on the values above the frame
#undef GW_SCRIPT_MODES1
#undef GW_SCRIPT_MODES2
