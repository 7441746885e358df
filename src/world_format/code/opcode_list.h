#pragma once

/// The instruction set, one row for each opcode and in their order:
///
///     X(name, number, operands, pops, pops for each unit of the count operand, pushes, flow)
///
/// `OperandShape` and `Flow` in opcodes.h explain the columns. A value that an instruction only looks at counts as
/// popped and pushed again, so "pops" is also the depth that the instruction needs. Instructions that end in Temp
/// answer with the world's one scratch list. NewList is no instruction: it only occurs in constant expressions. The
/// comment after each row says what the instruction does, most often by the QX that compiles to it; "the flag" is the
/// frame's test flag, which the conditional jumps read.
///
/// Operands. The code of a proc is an array of 32-bit words: each instruction is its opcode's word and then the words
/// of its operands, in the order that its shape (`OperandShape`) lists them.
///   - A plain number, a count, a string id, a proc id and a jump target are one word each; a target is the index of
///     the word to go on at, and every index fits in 16 bits.
///   - A constant is two words, a tag and a datum, or three for a number, whose float takes the last two.
///   - A reference is a chain of words that names where a var lives and how to reach it: see var_reference.h.
///   - The case tables of Switch, SwitchRanges, Choose and ChooseWeighted are counted lists of constants or
///     thresholds with their targets, the default target last.
///
/// Versions. A world declares the least server version that runs it. The rows came in groups, and a call of a built-in
/// that compiles to a later group demands its version of the server (builtin_calls/call_table.cpp):
///   - 0 to 279: the first instruction set, which no version floor marks.
///   - 280 to 285: winexists, the icon's size and blending at a place (453 and 455), and bounds.
///   - 286 to 295: the step and walk built-ins with a speed (490).
///   - 296 to 303: animate and matrix (500) and the SQLite database object (506), with try and throw.
///   - 304 to 316: the newer text built-ins, json and regex (510), with filter and Dup.
///   - 317 to 345: tan, arctan, islist, ref, clamp, sha1, the character forms of the text built-ins and the radix
///     conversions (513), with null-safe access and the operators ~= and ~!.
///   - 346 to 376: operator := (514), generators and splicetext (514), and most of the numbers, files and blocks
///     after them (515).
// clang-format off
#define ORVAK_OPCODES(X) \
    /* Statements, tests and jumps */                                         \
    X(Return,                0, kNone,        0, 0, 0, kStop)     /* ends the proc with its default value `.` */       \
    X(New,                   1, kCount,       1, 1, 1, kNext)     /* new(type, arguments): makes an object */          \
    X(Format,                2, kTextCount,   0, 1, 1, kNext)     /* fills a text's embedded expressions */            \
    X(Output,                3, kNone,        2, 0, 0, kNext)     /* target << value */                                \
    X(OutputFormat,          4, kTextCount,   1, 1, 0, kNext)     /* target << a text with embedded expressions */     \
    X(Stat,                  5, kNone,        2, 0, 0, kNext)     /* stat(name, value) on the stat panel */            \
    X(OutputSoundRepeat,     6, kNone,        3, 0, 0, kNext)     /* target << sound in its older form */              \
    X(OutputLink,            7, kNone,        2, 0, 0, kNext)     /* target << link(address) */                        \
    X(OutputFtp,             8, kNone,        3, 0, 0, kNext)     /* target << ftp(file, name) */                      \
    X(OutputRun,             9, kNone,        2, 0, 0, kNext)     /* target << run(file) */                            \
    X(OutputKey,            10, kNone,        2, 0, 0, kNext)     /* target << a key file */                           \
    X(Missile,              11, kNone,        3, 0, 0, kNext)     /* missile(icon, from, to) */                        \
    X(Del,                  12, kNone,        1, 0, 0, kNext)     /* del value */                                      \
    X(Test,                 13, kNone,        1, 0, 0, kNext)     /* sets the flag from the truth of a value */        \
    X(Not,                  14, kNone,        1, 0, 1, kNext)     /* !value */                                         \
    X(Jump,                 15, kTarget,      0, 0, 0, kJump)     /* goes to the target */                             \
    X(JumpIfTrue,           16, kTarget,      0, 0, 0, kBranch)   /* goes to the target when the flag is set */        \
    X(JumpIfFalse,          17, kTarget,      0, 0, 0, kBranch)   /* goes to the target when the flag is clear */      \
    X(ReturnValue,          18, kNone,        1, 0, 0, kStop)     /* return value */                                   \
    X(IsLoc,                19, kNone,        1, 0, 0, kNext)     /* isloc(values): sets the flag when all are atoms */\
    X(IsMob,                20, kNone,        1, 0, 0, kNext)     /* ismob(value): sets the flag */                    \
    X(IsObj,                21, kNone,        1, 0, 0, kNext)     /* isobj(value): sets the flag */                    \
    X(IsArea,               22, kNone,        1, 0, 0, kNext)     /* isarea(value): sets the flag */                   \
    X(IsTurf,               23, kNone,        1, 0, 0, kNext)     /* isturf(value): sets the flag */                   \
    X(Alert,                24, kNone,        6, 0, 1, kNext)     /* alert(): asks a client and waits for its answer */\
    /* Lists, chance, sleeping, calls, variables and comparisons */           \
    X(NewSizedList,         25, kNone,        1, 0, 1, kNext)     /* new /list(size) */                                \
    X(List,                 26, kCount,       0, 1, 1, kNext)     /* list(items) */                                    \
    X(View,                 27, kNone,        2, 0, 1, kNext)     /* view(range, center) */                            \
    X(OView,                28, kNone,        2, 0, 1, kNext)     /* oview(range, center) */                           \
    X(ViewTemp,             29, kNone,        2, 0, 1, kNext)     /* view() into the scratch list */                   \
    X(OViewTemp,            30, kNone,        2, 0, 1, kNext)     /* oview() into the scratch list */                  \
    X(Block,                31, kNone,        2, 0, 1, kNext)     /* block(corner, corner): the turfs between */       \
    X(BlockTemp,            32, kNone,        2, 0, 1, kNext)     /* block() into the scratch list */                  \
    X(Prob,                 33, kNone,        1, 0, 1, kNext)     /* prob(percent) */                                  \
    X(Rand,                 34, kNone,        1, 0, 1, kNext)     /* rand(), rand(high) or rand(generator) */          \
    X(RandRange,            35, kNone,        2, 0, 1, kNext)     /* rand(low, high) */                                \
    X(Sleep,                36, kNone,        1, 0, 0, kNext)     /* sleep(ticks) */                                   \
    X(Spawn,                37, kTarget,      1, 0, 0, kBranch)   /* spawn(delay): the block to the target waits */\
    X(SpawnCall,            38, kCount,       2, 1, 0, kNext)     /* calls a proc later */                             \
    X(OutputBrowseRsc,      39, kNone,        3, 0, 0, kNext)     /* target << browse_rsc(file, name) */               \
    X(IsIcon,               40, kNone,        1, 0, 1, kNext)     /* isicon(value) */                                  \
    X(CallPath,             41, kCall,        0, 0, 1, kNext)     /* calls the proc that the reference ends in */      \
    X(CallPathStmt,         42, kCallPop,     0, 0, 0, kNext)     /* the same as a statement, its result dropped */    \
    X(CallRef,              43, kCount,       1, 1, 1, kNext)     /* calls a proc value on an object */                \
    X(CallParentSame,       44, kNone,        0, 0, 1, kNext)     /* ..() with the arguments of this call */           \
    X(CallParent,           45, kCount,       0, 1, 1, kNext)     /* ..(arguments) */                                  \
    X(CallSelfSame,         46, kNone,        0, 0, 1, kNext)     /* .() with the arguments of this call */            \
    X(CallSelf,             47, kCount,       0, 1, 1, kNext)     /* .(arguments) */                                   \
    X(CallGlobal,           48, kCountProc,   0, 1, 1, kNext)     /* calls a global proc */                            \
    X(Log,                  49, kNone,        1, 0, 1, kNext)     /* log(x): the natural logarithm */                  \
    X(LogBase,              50, kNone,        2, 0, 1, kNext)     /* log(base, x) */                                   \
    X(PushVar,              51, kRead,        0, 0, 1, kNext)     /* pushes the value of a reference */                \
    X(Store,                52, kWrite,       1, 0, 0, kNext)     /* reference = value */                              \
    X(StoreKeep,            53, kWrite,       1, 0, 1, kNext)     /* reference = value, keeping the value */           \
    X(PushFlag,             54, kNone,        0, 0, 1, kNext)     /* pushes the flag as 1 or 0 */                      \
    X(Eq,                   55, kNone,        2, 0, 1, kNext)     /* a == b */                                         \
    X(Ne,                   56, kNone,        2, 0, 1, kNext)     /* a != b */                                         \
    X(Lt,                   57, kNone,        2, 0, 1, kNext)     /* a < b */                                          \
    X(Gt,                   58, kNone,        2, 0, 1, kNext)     /* a > b */                                          \
    X(Le,                   59, kNone,        2, 0, 1, kNext)     /* a <= b */                                         \
    X(Ge,                   60, kNone,        2, 0, 1, kNext)     /* a >= b */                                         \
    /* Arithmetic, compound assignment and loops over containers */           \
    X(Neg,                  61, kNone,        1, 0, 1, kNext)     /* -a */                                             \
    X(Add,                  62, kNone,        2, 0, 1, kNext)     /* a + b, also for texts, lists and operator procs */\
    X(Sub,                  63, kNone,        2, 0, 1, kNext)     /* a - b */                                          \
    X(Mul,                  64, kNone,        2, 0, 1, kNext)     /* a * b */                                          \
    X(Div,                  65, kNone,        2, 0, 1, kNext)     /* a / b */                                          \
    X(Mod,                  66, kNone,        2, 0, 1, kNext)     /* a % b, on integers */                             \
    X(Floor,                67, kNone,        1, 0, 1, kNext)     /* round(x): the greatest integer not above */       \
    X(Round,                68, kNone,        2, 0, 1, kNext)     /* round(x, step) */                                 \
    X(AddAssign,            69, kWrite,       1, 0, 0, kNext)     /* reference += value */                             \
    X(SubAssign,            70, kWrite,       1, 0, 0, kNext)     /* reference -= value */                             \
    X(MulAssign,            71, kWrite,       1, 0, 0, kNext)     /* reference *= value */                             \
    X(DivAssign,            72, kWrite,       1, 0, 0, kNext)     /* reference /= value */                             \
    X(ModAssign,            73, kWrite,       1, 0, 0, kNext)     /* reference %= value */                             \
    X(AndAssign,            74, kWrite,       1, 0, 0, kNext)     /* reference &= value */                             \
    X(OrAssign,             75, kWrite,       1, 0, 0, kNext)     /* reference |= value */                             \
    X(XorAssign,            76, kWrite,       1, 0, 0, kNext)     /* reference ^= value */                             \
    X(ShlAssign,            77, kWrite,       1, 0, 0, kNext)     /* reference <<= value */                            \
    X(ShrAssign,            78, kWrite,       1, 0, 0, kNext)     /* reference >>= value */                            \
    X(NotFlag,              79, kNone,        0, 0, 0, kNext)     /* inverts the flag */                               \
    X(PushInt,              80, kWord,        0, 0, 1, kNext)     /* pushes a small number */                          \
    X(Pop,                  81, kNone,        1, 0, 0, kNext)     /* drops the top value */                            \
    X(ListLoopBegin,        82, kLoop,        0, 0, 0, kNext)     /* for (x in container): begins to walk it */        \
    X(ListLoopNext,         83, kNone,        0, 0, 1, kNext)     /* pushes the next item of the walk */               \
    X(IteratorSave,         84, kNone,        0, 0, 0, kNext)     /* keeps the walk of an outer loop */                \
    X(IteratorRestore,      85, kNone,        0, 0, 0, kNext)     /* takes it up again */                              \
    /* Operators, texts, switches and source markers */                       \
    X(Num2TextDigits,       86, kNone,        2, 0, 1, kNext)     /* num2text(number, digits) */                       \
    X(Roll,                 87, kNone,        2, 0, 1, kNext)     /* roll(count, sides) */                             \
    X(ListTemp,             88, kCount,       0, 1, 1, kNext)     /* list(items) into the scratch list */              \
    X(RangeTemp,            89, kNone,        2, 0, 1, kNext)     /* range(distance, center) into the scratch list */  \
    X(LocateXyz,            90, kNone,        3, 0, 1, kNext)     /* locate(x, y, z): the turf */                      \
    X(Locate,               91, kNone,        1, 0, 1, kNext)     /* locate(type or tag) in the world */               \
    X(Flick,                92, kNone,        2, 0, 0, kNext)     /* flick(state, object) */                           \
    X(Shutdown,             93, kNone,        0, 0, 0, kNext)     /* shutdown(): ends the world */                     \
    X(Startup,              94, kCount,       0, 1, 1, kNext)     /* startup(): starts another world */                \
    X(RollDice,             95, kNone,        1, 0, 1, kNext)     /* roll("NdM+K") */                                  \
    X(PushValue,            96, kConstant,    0, 0, 1, kNext)     /* pushes a constant */                              \
    X(ImagePair,            97, kNone,        2, 0, 1, kNext)     /* image(icon, place) */                             \
    X(PreInc,               98, kWrite,       0, 0, 1, kNext)     /* ++reference */                                    \
    X(PostInc,              99, kWrite,       0, 0, 1, kNext)     /* reference++ */                                    \
    X(PreDec,              100, kWrite,       0, 0, 1, kNext)     /* --reference */                                    \
    X(PostDec,             101, kWrite,       0, 0, 1, kNext)     /* reference-- */                                    \
    X(Inc,                 102, kWrite,       0, 0, 0, kNext)     /* ++reference as a statement */                     \
    X(Dec,                 103, kWrite,       0, 0, 0, kNext)     /* --reference as a statement */                     \
    X(Abs,                 104, kNone,        1, 0, 1, kNext)     /* abs(x) */                                         \
    X(Sqrt,                105, kNone,        1, 0, 1, kNext)     /* sqrt(x) */                                        \
    X(Pow,                 106, kNone,        2, 0, 1, kNext)     /* a ** b */                                         \
    X(Turn,                107, kNone,        2, 0, 1, kNext)     /* turn(dir or icon, angle) */                       \
    X(AddText,             108, kCount,       0, 1, 1, kNext)     /* addtext(texts): joins them */                     \
    X(Length,              109, kNone,        1, 0, 1, kNext)     /* length(value) */                                  \
    X(CopyText,            110, kNone,        3, 0, 1, kNext)     /* copytext(text, start, end) in bytes */            \
    X(FindText,            111, kNone,        4, 0, 1, kNext)     /* findtext(text, needle, start, end), any case */   \
    X(FindTextEx,          112, kNone,        4, 0, 1, kNext)     /* findtextEx(): the same, case matters */           \
    X(CmpText,             113, kNone,        2, 0, 1, kNext)     /* cmptext(a, b): equal in any case */               \
    X(SortText,            114, kCount,       0, 1, 1, kNext)     /* sorttext(texts): in order, any case */            \
    X(SortTextEx,          115, kCount,       0, 1, 1, kNext)     /* sorttextEx(texts): the same, case matters */      \
    X(UpperText,           116, kNone,        1, 0, 1, kNext)     /* uppertext(text) */                                \
    X(LowerText,           117, kNone,        1, 0, 1, kNext)     /* lowertext(text) */                                \
    X(Text2Num,            118, kNone,        1, 0, 1, kNext)     /* text2num(text) */                                 \
    X(Num2Text,            119, kNone,        1, 0, 1, kNext)     /* num2text(number) */                               \
    X(Switch,              120, kCases,       1, 0, 0, kJump)     /* switch on constants: the case's target */         \
    X(Choose,              121, kThresholds,  0, 0, 0, kJump)     /* pick() by thresholds of a random number */        \
    X(SwitchRanges,        122, kRangesCases, 1, 0, 0, kJump)     /* switch with ranges of constants */                \
    X(ListGet,             123, kNone,        2, 0, 1, kNext)     /* list[index] */                                    \
    X(ListSet,             124, kNone,        3, 0, 0, kNext)     /* list[index] = value */                            \
    X(IsType,              125, kNone,        2, 0, 1, kNext)     /* istype(value, type) */                            \
    X(BitAnd,              126, kNone,        2, 0, 1, kNext)     /* a & b */                                          \
    X(BitOr,               127, kNone,        2, 0, 1, kNext)     /* a | b */                                          \
    X(BitXor,              128, kNone,        2, 0, 1, kNext)     /* a ^ b */                                          \
    X(BitNot,              129, kNone,        1, 0, 1, kNext)     /* ~a */                                             \
    X(Shl,                 130, kNone,        2, 0, 1, kNext)     /* a << b */                                         \
    X(Shr,                 131, kNone,        2, 0, 1, kNext)     /* a >> b */                                         \
    X(DbgFile,             132, kText,        0, 0, 0, kNext)     /* marks the source file of what follows */          \
    X(DbgLine,             133, kWord,        0, 0, 0, kNext)     /* marks the source line of what follows */          \
    /* Movement, distance and location */                                     \
    X(Step,                134, kNone,        2, 0, 0, kNext)     /* step(mover, dir): moves once */                   \
    X(StepTo,              135, kNone,        3, 0, 0, kNext)     /* step_to(mover, target, distance) */               \
    X(StepAway,            136, kNone,        3, 0, 0, kNext)     /* step_away(mover, target, distance) */             \
    X(StepTowards,         137, kNone,        2, 0, 0, kNext)     /* step_towards(mover, target) */                    \
    X(StepRand,            138, kNone,        1, 0, 0, kNext)     /* step_rand(mover) */                               \
    X(Walk,                139, kNone,        3, 0, 0, kNext)     /* walk(mover, dir, lag): moves on later */          \
    X(WalkTo,              140, kNone,        4, 0, 0, kNext)     /* walk_to(mover, target, distance, lag) */          \
    X(WalkAway,            141, kNone,        4, 0, 0, kNext)     /* walk_away(mover, target, distance, lag) */        \
    X(WalkTowards,         142, kNone,        3, 0, 0, kNext)     /* walk_towards(mover, target, lag) */               \
    X(WalkRand,            143, kNone,        2, 0, 0, kNext)     /* walk_rand(mover, lag) */                          \
    X(GetStep,             144, kNone,        2, 0, 1, kNext)     /* get_step(place, dir): the turf of a step */       \
    X(GetStepTo,           145, kNone,        3, 0, 1, kNext)     /* get_step_to(mover, target, distance) */           \
    X(GetStepAway,         146, kNone,        3, 0, 1, kNext)     /* get_step_away(mover, target, distance) */         \
    X(GetStepTowards,      147, kNone,        2, 0, 1, kNext)     /* get_step_towards(mover, target) */                \
    X(GetStepRand,         148, kNone,        1, 0, 1, kNext)     /* get_step_rand(mover) */                           \
    X(GetDist,             149, kNone,        2, 0, 1, kNext)     /* get_dist(a, b) */                                 \
    X(GetDir,              150, kNone,        2, 0, 1, kNext)     /* get_dir(a, b) */                                  \
    X(LocateIn,            151, kNone,        2, 0, 1, kNext)     /* locate(type) in container */                      \
    X(Shell,               152, kNone,        1, 0, 1, kNext)     /* shell(command): runs a command */                 \
    X(Text2File,           153, kNone,        2, 0, 1, kNext)     /* text2file(text, file) */                          \
    /* Files, prompts, output and calls with an argument list */              \
    X(File2Text,           154, kNone,        1, 0, 1, kNext)     /* file2text(file) */                                \
    X(FCopy,               155, kNone,        2, 0, 1, kNext)     /* fcopy(from, to) */                                \
    X(Nop,                 156, kNone,        0, 0, 0, kNext)     /* does nothing */                                   \
    X(PromptOld,           157, kPrompt,      4, 0, 1, kNext)     /* input() in the older form: waits for an answer */ \
    X(IsNull,              158, kNone,        1, 0, 1, kNext)     /* isnull(value) */                                  \
    X(IsNum,               159, kNone,        1, 0, 1, kNext)     /* isnum(value) */                                   \
    X(IsText,              160, kNone,        1, 0, 1, kNext)     /* istext(value) */                                  \
    X(StatPanelLine,       161, kNone,        3, 0, 0, kNext)     /* statpanel(panel, name, value) */                  \
    X(StatPanel,           162, kNone,        1, 0, 0, kNext)     /* statpanel(panel): whether it is shown */          \
    X(WaitforBegin,        163, kNone,        0, 0, 0, kNext)     /* enters a waitfor block */                         \
    X(WaitforEnd,          164, kNone,        0, 0, 0, kNext)     /* leaves it */                                      \
    X(Min,                 165, kCount,       0, 1, 1, kNext)     /* min(values) */                                    \
    X(Max,                 166, kCount,       0, 1, 1, kNext)     /* max(values) */                                    \
    X(TypesOf,             167, kCount,       0, 1, 1, kNext)     /* typesof(types): with their subtypes */            \
    X(Ckey,                168, kNone,        1, 0, 1, kNext)     /* ckey(text): the canonical key */                  \
    X(InList,              169, kMembership,  1, 0, 0, kNext)     /* value in container: sets the flag */              \
    X(OutputBrowse,        170, kNone,        2, 0, 0, kNext)     /* target << browse(body) */                         \
    X(OutputBrowseOptions, 171, kNone,        3, 0, 0, kNext)     /* target << browse(body, options) */                \
    X(FList,               172, kNone,        1, 0, 1, kNext)     /* flist(folder) */                                  \
    X(ORangeTemp,          173, kNone,        2, 0, 1, kNext)     /* orange(distance, center) into the scratch list */ \
    X(CopyList,            174, kNone,        1, 0, 1, kNext)     /* list.Copy() */                                    \
    X(Input,               175, kNone,        1, 0, 1, kNext)     /* source >> value, through operator >> if any */    \
    X(ListGetEntry,        176, kNone,        2, 0, 1, kNext)     /* list[index] before << or >>: a savefile's entry */\
    X(ChooseWeighted,      177, kTargets,     0, 1, 0, kJump)     /* pick() with weights: one of its targets */        \
    X(JumpIfTrueKeep,      178, kTarget,      1, 0, 0, kBranchKeeping)/* || : jumps keeping the tested value */        \
    X(JumpIfFalseKeep,     179, kTarget,      1, 0, 0, kBranchKeeping)/* && : jumps keeping the tested value */        \
    X(FDel,                180, kNone,        1, 0, 1, kNext)     /* fdel(file) */                                     \
    X(CallByName,          181, kCount,       2, 1, 1, kNext)     /* call(object, name)(arguments) */                  \
    X(ShutdownChild,       182, kNone,        2, 0, 1, kNext)     /* shutdown(address): ends a started world */        \
    X(List2Params,         183, kNone,        1, 0, 1, kNext)     /* list2params(list) */                              \
    X(Params2List,         184, kNone,        1, 0, 1, kNext)     /* params2list(text) */                              \
    X(CkeyEx,              185, kNone,        1, 0, 1, kNext)     /* ckeyEx(text): keeps case, strips the rest */      \
    X(PromptCheck,         186, kNone,        1, 0, 1, kNext)     /* fails an input() whose choices were deleted */    \
    X(Rgb,                 187, kNone,        3, 0, 1, kNext)     /* rgb(red, green, blue) */                          \
    X(HasCall,             188, kNone,        2, 0, 1, kNext)     /* hascall(object, name) */                          \
    X(MakeNull,            189, kNone,        1, 0, 1, kNext)     /* replaces the top value with null */               \
    X(HtmlEncode,          190, kNone,        1, 0, 1, kNext)     /* html_encode(text) */                              \
    X(HtmlDecode,          191, kNone,        1, 0, 1, kNext)     /* html_decode(text) */                              \
    X(Time2Text,           192, kNone,        2, 0, 1, kNext)     /* time2text(time, format) */                        \
    X(Prompt,              193, kPrompt,      4, 0, 1, kNext)     /* input(): waits for an answer */                   \
    X(Sin,                 194, kNone,        1, 0, 1, kNext)     /* sin(degrees) */                                   \
    X(Cos,                 195, kNone,        1, 0, 1, kNext)     /* cos(degrees) */                                   \
    X(ArcSin,              196, kNone,        1, 0, 1, kNext)     /* arcsin(x) in degrees */                           \
    X(ArcCos,              197, kNone,        1, 0, 1, kNext)     /* arccos(x) in degrees */                           \
    X(PromptDynamic,       198, kPrompt,      5, 0, 1, kNext)     /* input() whose type is a value */                  \
    X(Crash,               199, kNone,        1, 0, 0, kNext)     /* CRASH(message): a runtime error */                \
    X(AssocList,           200, kCount,       0, 2, 1, kNext)     /* list(key = value, ...) */                         \
    X(CallParentArglist,   201, kNone,        1, 0, 1, kNext)     /* ..(arglist(list)) */                              \
    X(CallSelfArglist,     202, kNone,        1, 0, 1, kNext)     /* .(arglist(list)) */                               \
    X(CallRefArglist,      203, kNone,        2, 0, 1, kNext)     /* a proc value called with an argument list */      \
    X(CallByNameArglist,   204, kNone,        3, 0, 1, kNext)     /* call(object, name)(arglist(list)) */              \
    X(CallGlobalArglist,   205, kProc,        1, 0, 1, kNext)     /* a global proc with an argument list */            \
    X(SpawnCallArglist,    206, kNone,        3, 0, 0, kNext)     /* a later call with an argument list */             \
    X(NewArglist,          207, kNone,        2, 0, 1, kNext)     /* new type(arglist(list)) */                        \
    X(MinOfList,           208, kNone,        1, 0, 1, kNext)     /* min(list) */                                      \
    X(MaxOfList,           209, kNone,        1, 0, 1, kNext)     /* max(list) */                                      \
    X(PickFromList,        210, kNone,        1, 0, 1, kNext)     /* pick(list) */                                     \
    X(ImageArglist,        211, kNone,        1, 0, 1, kNext)     /* image(arglist(list)) */                           \
    X(Image,               212, kCount,       0, 1, 1, kNext)     /* image(icon, place, state, layer, dir) */          \
    X(OutputSoundArgs,     213, kCount,       1, 1, 0, kNext)     /* target << sound(file, ...) with its settings */   \
    X(OutputSound,         214, kNone,        2, 0, 0, kNext)     /* target << sound */                                \
    X(FCopyRsc,            215, kNone,        1, 0, 1, kNext)     /* fcopy_rsc(file): a resource of the file */        \
    X(NewList,             216, kInvalid,     0, 0, 0, kStop)     /* no instruction: a list in a constant expression */\
    X(ShellAllowed,        217, kNone,        0, 0, 1, kNext)     /* shell(): whether commands may run */              \
    X(RandSeed,            218, kNone,        1, 0, 0, kNext)     /* rand_seed(seed) */                                \
    X(Text2Ascii,          219, kNone,        2, 0, 1, kNext)     /* text2ascii(text, position) in bytes */            \
    X(Ascii2Text,          220, kNone,        1, 0, 1, kNext)     /* ascii2text(code) */                               \
    X(IconStates,          221, kNone,        1, 0, 1, kNext)     /* icon_states(icon) */                              \
    X(NewIcon,             222, kCount,       0, 1, 1, kNext)     /* new /icon(icon, state, dir, frame, moving) */     \
    X(IconTurnOrFlip,      223, kWordWrite,   1, 0, 0, kNext)     /* icon.Turn(angle) or icon.Flip(dir) */             \
    /* Icon objects, views, databases, loop jumps, script kernels and windows */ \
    X(IconBlend,           224, kWrite,       2, 0, 0, kNext)     /* icon.Blend(other, mode) */                        \
    X(IconIntensity,       225, kWrite,       3, 0, 0, kNext)     /* icon.SetIntensity(red, green, blue) */            \
    X(IconSwapColor,       226, kWrite,       2, 0, 0, kNext)     /* icon.SwapColor(old, new) */                       \
    X(IconShift,           227, kWrite,       3, 0, 0, kNext)     /* icon.Shift(dir, offset, wrap) */                  \
    X(IsFile,              228, kNone,        1, 0, 1, kNext)     /* isfile(value) */                                  \
    X(Viewers,             229, kNone,        2, 0, 1, kNext)     /* viewers(range, center) */                         \
    X(OViewers,            230, kNone,        2, 0, 1, kNext)     /* oviewers(range, center) */                        \
    X(Hearers,             231, kNone,        2, 0, 1, kNext)     /* hearers(range, center) */                         \
    X(OHearers,            232, kNone,        2, 0, 1, kNext)     /* ohearers(range, center) */                        \
    X(DbNewConnection,     233, kNone,        0, 0, 1, kNext)     /* a new SQL-server connection object */             \
    X(DbNewQuery,          234, kNone,        0, 0, 1, kNext)     /* a new SQL-server query object */                  \
    X(DbConnect,           235, kNone,        6, 0, 1, kNext)     /* connects it to a database */                      \
    X(DbExecute,           236, kNone,        5, 0, 1, kNext)     /* runs a query on a connection */                   \
    X(DbNextRow,           237, kNone,        3, 0, 1, kNext)     /* reads the next row of a query */                  \
    X(DbErrorMsg,          238, kNone,        1, 0, 1, kNext)     /* the last error of a connection or query */        \
    X(DbClose,             239, kNone,        1, 0, 1, kNext)     /* closes a connection or query */                   \
    X(DbIsConnected,       240, kNone,        1, 0, 1, kNext)     /* whether a connection is open */                   \
    X(DbRowsAffected,      241, kNone,        1, 0, 1, kNext)     /* the rows that a query changed */                  \
    X(DbRowCount,          242, kNone,        1, 0, 1, kNext)     /* the rows that a query found */                    \
    X(DbQuote,             243, kNone,        2, 0, 1, kNext)     /* quotes a text for a query */                      \
    X(DbColumns,           244, kNone,        2, 0, 1, kNext)     /* the columns of a query's result */                \
    X(IsPath,              245, kNone,        1, 0, 1, kNext)     /* ispath(value) */                                  \
    X(IsPathOf,            246, kNone,        2, 0, 1, kNext)     /* ispath(value, type) */                            \
    X(FExists,             247, kNone,        1, 0, 1, kNext)     /* fexists(file) */                                  \
    X(LoopJump,            248, kTarget,      0, 0, 0, kJump)     /* the jump back of a loop, with the loop check */   \
    X(LoopJumpIfTrue,      249, kTarget,      0, 0, 0, kBranch)   /* the same when the flag is set */                  \
    X(LoopJumpIfFalse,     250, kTarget,      0, 0, 0, kBranch)   /* the same when the flag is clear */                \
    X(PopN,                251, kCount,       0, 1, 0, kNext)     /* drops the top values */                           \
    X(RangeLoopBegin,      252, kNone,        2, 0, 2, kNext)     /* for (x = a to b): keeps the bounds */             \
    X(RangeLoopNext,       253, kTargetWrite, 2, 0, 2, kBranch)   /* steps x, or leaves for the target */              \
    X(RangeStepLoopBegin,  254, kNone,        3, 0, 3, kNext)     /* for (x = a to b step c) */                        \
    X(RangeStepLoopNext,   255, kTargetWrite, 3, 0, 3, kBranch)   /* steps x by c, or leaves for the target */         \
    X(ScriptNewKernel,     256, kNone,        0, 0, 1, kNext)     /* a new kernel of the client script language */     \
    X(ScriptParse,         257, kNone,        2, 0, 1, kNext)     /* parses a script in a kernel */                    \
    X(ScriptExportText,    258, kNone,        2, 0, 1, kNext)     /* a kernel's value as text */                       \
    X(Eval,                259, kNone,        1, 0, 1, kNext)     /* eval(text) in the world's kernel */               \
    X(ScriptPrepare,       260, kNone,        2, 0, 1, kNext)     /* prepares a kernel for a client */                 \
    X(IconDrawBox,         261, kWrite,       5, 0, 0, kNext)     /* icon.DrawBox(color, x1, y1, x2, y2) */            \
    X(IconInsert,          262, kCountWrite,  0, 1, 1, kNext)     /* icon.Insert(icon, state, dir, frame, ...) */      \
    X(UrlEncode,           263, kNone,        2, 0, 1, kNext)     /* url_encode(text, format) */                       \
    X(UrlDecode,           264, kNone,        1, 0, 1, kNext)     /* url_decode(text) */                               \
    X(Md5,                 265, kNone,        1, 0, 1, kNext)     /* md5(text or file) */                              \
    X(Text2Path,           266, kNone,        1, 0, 1, kNext)     /* text2path(text) */                                \
    X(OutputControl,       267, kNone,        3, 0, 0, kNext)     /* output(value, control) to a client */             \
    X(WinSet,              268, kNone,        3, 0, 1, kNext)     /* winset(player, control, params): 1 when sent */   \
    X(WinGet,              269, kNone,        3, 0, 1, kNext)     /* winget(player, control, params) */                \
    X(WinClone,            270, kNone,        3, 0, 1, kNext)     /* winclone(player, control, name): 1 when sent */   \
    X(WinShow,             271, kNone,        3, 0, 1, kNext)     /* winshow(player, control, show): 1 when sent */    \
    X(IconMapColors,       272, kCountWrite,  1, 1, 1, kNext)     /* icon.MapColors(matrix) */                         \
    X(IconScale,           273, kWrite,       3, 0, 1, kNext)     /* icon.Scale(width, height) */                      \
    X(IconCrop,            274, kWrite,       5, 0, 1, kNext)     /* icon.Crop(x1, y1, x2, y2) */                      \
    X(Rgba,                275, kNone,        4, 0, 1, kNext)     /* rgb(red, green, blue, alpha) */                   \
    X(IconStatesMode,      276, kNone,        2, 0, 1, kNext)     /* icon_states(icon, mode) */                        \
    X(IconGetPixel,        277, kCount,       0, 1, 1, kNext)     /* icon.GetPixel(x, y, state, dir, frame, moving) */ \
    X(CallExt,             278, kCount,       2, 1, 1, kNext)     /* call_ext(library, function)(arguments) */         \
    X(CallExtArglist,      279, kNone,        3, 0, 1, kNext)     /* call_ext() with an argument list */               \
    X(WinExists,           280, kNone,        2, 0, 1, kNext)     /* winexists(player, control) */                     \
    X(IconBlendAt,         281, kWrite,       4, 0, 0, kNext)     /* icon.Blend(other, mode, x, y) */                  \
    X(IconSize,            282, kNone,        2, 0, 1, kNext)     /* icon.Width() or icon.Height() */                  \
    X(Bounds,              283, kCount,       0, 1, 1, kNext)     /* bounds(): an atom's box in pixels */              \
    X(OBounds,             284, kCount,       0, 1, 1, kNext)     /* obounds(): what overlaps it */                    \
    X(BoundsDist,          285, kNone,        2, 0, 1, kNext)     /* bounds_dist(a, b) */                              \
    /* Movement with a speed */                                               \
    X(StepSpeed,           286, kNone,        3, 0, 0, kNext)     /* step() with a speed */                            \
    X(StepToSpeed,         287, kNone,        4, 0, 0, kNext)     /* step_to() with a speed */                         \
    X(StepAwaySpeed,       288, kNone,        4, 0, 0, kNext)     /* step_away() with a speed */                       \
    X(StepTowardsSpeed,    289, kNone,        3, 0, 0, kNext)     /* step_towards() with a speed */                    \
    X(StepRandSpeed,       290, kNone,        2, 0, 0, kNext)     /* step_rand() with a speed */                       \
    X(WalkSpeed,           291, kNone,        4, 0, 0, kNext)     /* walk() with a speed */                            \
    X(WalkToSpeed,         292, kNone,        5, 0, 0, kNext)     /* walk_to() with a speed */                         \
    X(WalkAwaySpeed,       293, kNone,        5, 0, 0, kNext)     /* walk_away() with a speed */                       \
    X(WalkTowardsSpeed,    294, kNone,        4, 0, 0, kNext)     /* walk_towards() with a speed */                    \
    X(WalkRandSpeed,       295, kNone,        3, 0, 0, kNext)     /* walk_rand() with a speed */                       \
    /* Exceptions and the later texts, numbers and operators */               \
    X(AnimateArglist,      296, kNone,        1, 0, 1, kNext)     /* animate() with named arguments */                 \
    X(Animate,             297, kNone,        1, 0, 1, kNext)     /* animate(object, settings) */                      \
    X(Matrix,              298, kCount,       0, 1, 1, kNext)     /* matrix(): a transform */                          \
    X(Database,            299, kCount,       0, 1, 1, kNext)     /* a database object over SQLite */                  \
    X(Try,                 300, kTarget,      0, 0, 0, kTry)      /* try: an error resumes at the catch */             \
    X(Throw,               301, kNone,        1, 0, 0, kStop)     /* throw value */                                    \
    X(TryLeave,            302, kTarget,      0, 0, 0, kJump)     /* leaves a try block */                             \
    X(TryLeaveLoop,        303, kTarget,      0, 0, 0, kJump)     /* leaves a try block out of a loop */               \
    X(ReplaceText,         304, kNone,        5, 0, 1, kNext)     /* replacetext(text, needle, with, start, end) */    \
    X(ReplaceTextEx,       305, kNone,        5, 0, 1, kNext)     /* replacetextEx(): the same, case matters */        \
    X(FindLastText,        306, kNone,        4, 0, 1, kNext)     /* findlasttext(text, needle, start, end) */         \
    X(FindLastTextEx,      307, kNone,        4, 0, 1, kNext)     /* findlasttextEx(): case matters */                 \
    X(SpanText,            308, kNone,        3, 0, 1, kNext)     /* spantext(text, characters, start) */              \
    X(NonSpanText,         309, kNone,        3, 0, 1, kNext)     /* nonspantext(text, characters, start) */           \
    X(SplitText,           310, kNone,        5, 0, 1, kNext)     /* splittext(text, separator, ...) */                \
    X(JoinText,            311, kNone,        4, 0, 1, kNext)     /* jointext(list, glue, start, end) */               \
    X(JsonEncode,          312, kNone,        1, 0, 1, kNext)     /* json_encode(value) */                             \
    X(JsonDecode,          313, kNone,        1, 0, 1, kNext)     /* json_decode(text) */                              \
    X(Regex,               314, kCount,       0, 1, 1, kNext)     /* regex(pattern, flags) */                          \
    X(Filter,              315, kNone,        1, 0, 1, kNext)     /* filter(type, settings) */                         \
    X(Dup,                 316, kNone,        1, 0, 2, kNext)     /* pushes the top value again */                     \
    X(NullSafe,            317, kTarget,      1, 0, 0, kBranchKeeping)/* a?.b: jumps when a is null */                 \
    X(NullSafeStmt,        318, kTarget,      1, 0, 0, kBranch)   /* the same as a statement */                        \
    X(PushAssigned,        319, kNone,        0, 0, 1, kNext)     /* pushes the value just stored */                   \
    X(Equiv,               320, kNone,        2, 0, 1, kNext)     /* a ~= b */                                         \
    X(NotEquiv,            321, kNone,        2, 0, 1, kNext)     /* a ~! b */                                         \
    X(CacheSave,           322, kNone,        0, 0, 0, kNext)     /* keeps the cached source of a reference */         \
    X(CacheRestore,        323, kNone,        0, 0, 0, kNext)     /* takes it up again */                              \
    X(Tan,                 324, kNone,        1, 0, 1, kNext)     /* tan(degrees) */                                   \
    X(ArcTan,              325, kNone,        1, 0, 1, kNext)     /* arctan(x) in degrees */                           \
    X(ArcTan2,             326, kNone,        2, 0, 1, kNext)     /* arctan(x, y) in degrees */                        \
    X(IsList,              327, kNone,        1, 0, 1, kNext)     /* islist(value) */                                  \
    X(Ref,                 328, kNone,        1, 0, 1, kNext)     /* ref(value): its reference text */                 \
    X(IsMovable,           329, kNone,        1, 0, 0, kNext)     /* ismovable(value): flag for an obj or mob */       \
    X(Clamp,               330, kNone,        3, 0, 1, kNext)     /* clamp(value, low, high) */                        \
    X(Sha1,                331, kNone,        1, 0, 1, kNext)     /* sha1(text or file) */                             \
    X(Text2AsciiChar,      332, kNone,        2, 0, 1, kNext)     /* text2ascii_char(text, position) */                \
    X(LengthChar,          333, kNone,        1, 0, 1, kNext)     /* length_char(text) */                              \
    X(CopyTextChar,        334, kNone,        3, 0, 1, kNext)     /* copytext_char(text, start, end) */                \
    X(FindTextChar,        335, kNone,        4, 0, 1, kNext)     /* findtext_char(): positions in characters */       \
    X(FindTextExChar,      336, kNone,        4, 0, 1, kNext)     /* findtextEx_char() */                              \
    X(ReplaceTextChar,     337, kNone,        5, 0, 1, kNext)     /* replacetext_char() */                             \
    X(ReplaceTextExChar,   338, kNone,        5, 0, 1, kNext)     /* replacetextEx_char() */                           \
    X(FindLastTextChar,    339, kNone,        4, 0, 1, kNext)     /* findlasttext_char() */                            \
    X(FindLastTextExChar,  340, kNone,        4, 0, 1, kNext)     /* findlasttextEx_char() */                          \
    X(SpanTextChar,        341, kNone,        3, 0, 1, kNext)     /* spantext_char() */                                \
    X(NonSpanTextChar,     342, kNone,        3, 0, 1, kNext)     /* nonspantext_char() */                             \
    X(SplitTextChar,       343, kNone,        5, 0, 1, kNext)     /* splittext_char() */                               \
    X(Text2NumRadix,       344, kNone,        2, 0, 1, kNext)     /* text2num(text, radix) */                          \
    X(Num2TextRadix,       345, kNone,        3, 0, 1, kNext)     /* num2text(number, digits, radix) */                \
    X(ColonAssign,         346, kWrite,       1, 0, 0, kNext)     /* reference := value: through operator := */        \
    X(IndexSave,           347, kNone,        0, 0, 0, kNext)     /* keeps an index being assigned */                  \
    X(IndexRestore,        348, kNone,        0, 0, 0, kNext)     /* takes it up again */                              \
    X(Time2TextArgs,       349, kCount,       0, 1, 1, kNext)     /* time2text(time, format, zone) */                  \
    X(MakeGenerator,       350, kCount,       0, 1, 1, kNext)     /* generator(kind, a, b, rand) */                    \
    X(SpliceText,          351, kNone,        4, 0, 1, kNext)     /* splicetext(text, start, end, insert) */           \
    X(SpliceTextChar,      352, kNone,        4, 0, 1, kNext)     /* splicetext_char() */                              \
    X(RgbSpace,            353, kNone,        5, 0, 1, kNext)     /* rgb() in a colour space */                        \
    X(Rgb2Num,             354, kNone,        2, 0, 1, kNext)     /* rgb2num(color, space) */                          \
    X(GradientAt,          355, kNone,        2, 0, 1, kNext)     /* gradient(list, index) */                          \
    X(Gradient,            356, kNone,        1, 0, 1, kNext)     /* gradient(arguments) */                            \
    X(OutputLoadResource,  357, kCount,       0, 1, 0, kNext)     /* target << load_resource(files) */                 \
    X(IsPointer,           358, kNone,        1, 0, 1, kNext)     /* ispointer(value) */                               \
    X(JsonEncodeArgs,      359, kCount,       0, 1, 1, kNext)     /* json_encode(value, flags) */                      \
    X(JsonDecodeArgs,      360, kCount,       0, 1, 1, kNext)     /* json_decode(text, flags) */                       \
    X(Ceil,                361, kNone,        1, 0, 1, kNext)     /* ceil(x) */                                        \
    X(Trunc,               362, kNone,        1, 0, 1, kNext)     /* trunc(x) */                                       \
    X(Fract,               363, kNone,        1, 0, 1, kNext)     /* fract(x) */                                       \
    X(IsNan,               364, kNone,        1, 0, 0, kNext)     /* isnan(x): sets the flag */                        \
    X(IsInf,               365, kNone,        1, 0, 0, kNext)     /* isinf(x): sets the flag */                        \
    X(TrimText,            366, kNone,        1, 0, 1, kNext)     /* trimtext(text) */                                 \
    X(FTime,               367, kNone,        2, 0, 1, kNext)     /* ftime(file, created) */                           \
    X(BlockXyz,            368, kNone,        6, 0, 1, kNext)     /* block(x1, y1, z1, x2, y2, z2) */                  \
    X(BlockXyzTemp,        369, kNone,        6, 0, 1, kNext)     /* the same into the scratch list */                 \
    X(NoiseHash,           370, kCount,       0, 1, 1, kNext)     /* noise_hash(values) */                             \
    X(Square,              371, kNone,        1, 0, 1, kNext)     /* x * x of one value */                             \
    X(Reciprocal,          372, kNone,        1, 0, 1, kNext)     /* 1 / x */                                          \
    X(GetStepsTo,          373, kNone,        3, 0, 1, kNext)     /* get_steps_to(mover, target, distance) */          \
    X(FMod,                374, kNone,        2, 0, 1, kNext)     /* a % b on fractions */                             \
    X(FModAssign,          375, kWrite,       1, 0, 0, kNext)     /* reference %= value */                             \
    X(RefCount,            376, kNone,        1, 0, 1, kNext)
// clang-format on
