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
GW_SCRIPT_INS(TO_STRING)  // z = (string) x
GW_SCRIPT_INS(STEP)       // z = the variable y stepped by ++ or -- (op 32-35)
GW_SCRIPT_MODES1(ELEM)    // z = element x of the array at slot a
GW_SCRIPT_INS(ELEM_K)     // z = element x + w of the array at slot a: a variable and a constant
GW_SCRIPT_INS(ELEM_STEP)  // z = element x of the array at slot a stepped by ++ or -- (op 32-35; y the step)
GW_SCRIPT_INS(OPSET_VALUE)       // variable x op= y, z = its value after
GW_SCRIPT_INS(ELEM_OPSET_VALUE)  // element x of the array at slot a op= y, z = its value after
GW_SCRIPT_INS(TO_SPRITE)  // z = (sprite) x
GW_SCRIPT_INS(ADDRESS)    // z = the storage of the variable at slot a (op 0) or of its element x (op 1)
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
// A chain of joins that ends in its first operand's own variable, z = z +
// y1 + y2 ...: one record per +, each adding its y to z in place (x: where
// the byte code keeps the chain's value; a: 1 when z holds it already). Its
// first + where the variable was pushed before a call: z takes the pushed
// copy x (the variable's text, unless the call changed it) and adds y.
GW_SCRIPT_INS(APPEND_TAKE)
GW_SCRIPT_MODES1(APPEND)
GW_SCRIPT_MODES1(STORE)   // variable z = x
GW_SCRIPT_MODES1(ELEM_SET)    // variable z = element x of the array at slot a
GW_SCRIPT_INS(ELEM_SET_K)     // variable z = element x + w of the array at slot a
GW_SCRIPT_MODES2(ELEM_STORE)  // element y of the array at slot a = x
GW_SCRIPT_MODES1(ELEM_STORE_K)  // element y + w of the array at slot a = x
#define GW_SCRIPT_ELEM_OPSET_KIND(op) GW_SCRIPT_MODES1(ELEM_OPSET_##op)   // element x of the array at slot a op= y
GW_SCRIPT_BINARY_OPS(GW_SCRIPT_ELEM_OPSET_KIND)
#undef GW_SCRIPT_ELEM_OPSET_KIND
GW_SCRIPT_INS(ELEM_INC)   // element x of the array at slot a += y (++ or -- as a statement)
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
GW_SCRIPT_INS(BUILTIN_PLAIN)  // a plain built-in in place (op values from the frame's depth down), else as BUILTIN

// A loop whose records lie in one run of a trace and are all integer records,
// tests and jumps also runs as a copy of those records that does without the
// checks of their operands (the T_ kinds, each the record of the same name
// after T_). A guard on the loop's way back checks once that every variable
// the loop reads or writes holds a plain integer and that every array it
// indexes holds integers by value (no reference); the copy's records keep
// them so. Only what the guard cannot know is checked in the copy: an index
// inside its array, an element that holds a plain integer, the step budget.
// Where one of those fails, the record of the loop itself runs instead, with
// every check; a way out of the loop leads to the records after it.
GW_SCRIPT_INS(LOOP_GUARD)  // the guard: on to next (the copy) or to alt (the loop's records)
GW_SCRIPT_INS(T_UNARY)
GW_SCRIPT_INS(T_TO_INT)
GW_SCRIPT_INS(T_STEP)
GW_SCRIPT_MODES1(T_ELEM)
GW_SCRIPT_INS(T_ELEM_K)
#define GW_SCRIPT_T_BIN_KIND(op) GW_SCRIPT_MODES2(T_BIN_##op)
GW_SCRIPT_BINARY_OPS(GW_SCRIPT_T_BIN_KIND)
#undef GW_SCRIPT_T_BIN_KIND
#define GW_SCRIPT_T_SET_KIND(op) GW_SCRIPT_MODES2(T_SET_##op)
GW_SCRIPT_BINARY_OPS(GW_SCRIPT_T_SET_KIND)
#undef GW_SCRIPT_T_SET_KIND
#define GW_SCRIPT_T_OPSET_KIND(op) GW_SCRIPT_MODES1(T_OPSET_##op)
GW_SCRIPT_BINARY_OPS(GW_SCRIPT_T_OPSET_KIND)
#undef GW_SCRIPT_T_OPSET_KIND
#define GW_SCRIPT_T_SELF_KIND(op) GW_SCRIPT_MODES1(T_SELF_##op)
GW_SCRIPT_BINARY_OPS(GW_SCRIPT_T_SELF_KIND)
#undef GW_SCRIPT_T_SELF_KIND
GW_SCRIPT_MODES1(T_STORE)
GW_SCRIPT_MODES1(T_ELEM_SET)
GW_SCRIPT_INS(T_ELEM_SET_K)
GW_SCRIPT_MODES2(T_ELEM_STORE)
GW_SCRIPT_MODES1(T_ELEM_STORE_K)
#define GW_SCRIPT_T_ELEM_OPSET_KIND(op) GW_SCRIPT_MODES1(T_ELEM_OPSET_##op)
GW_SCRIPT_BINARY_OPS(GW_SCRIPT_T_ELEM_OPSET_KIND)
#undef GW_SCRIPT_T_ELEM_OPSET_KIND
GW_SCRIPT_INS(T_ELEM_INC)
GW_SCRIPT_INS(T_LINE)
#define GW_SCRIPT_T_STEP_TEST_KIND(op) GW_SCRIPT_INS(T_STEP_TEST_##op)
GW_SCRIPT_COMPARISONS(GW_SCRIPT_T_STEP_TEST_KIND)
#undef GW_SCRIPT_T_STEP_TEST_KIND
#define GW_SCRIPT_T_TEST_KIND(op) GW_SCRIPT_MODES2(T_TEST_##op)
GW_SCRIPT_COMPARISONS(GW_SCRIPT_T_TEST_KIND)
#undef GW_SCRIPT_T_TEST_KIND
GW_SCRIPT_MODES1(T_TEST)
GW_SCRIPT_INS(T_JUMP)
GW_SCRIPT_INS(T_CHARGE)
GW_SCRIPT_INS(T_AND_JUMP)
GW_SCRIPT_INS(T_OR_JUMP)
#undef GW_SCRIPT_MODES1
#undef GW_SCRIPT_MODES2
