// The fault guard on Windows x64: a small function whose frame carries an
// exception handler of its own (table-based SEH). The system asks that
// handler only after every frame of the guarded code declined the
// exception; it then unwinds to the guard's landing point with the
// exception's code. The compiler's own C++ exceptions pass on to the C++
// catch around it.
#include "platform/FaultGuard.h"

#include <malloc.h>
#include <stdio.h>

#include "PlatformSurface.h"

namespace {

// What the handler records for the guard, at [establisher frame + 32].
struct GuardRecord {
    DWORD code;
};

// The codes under which this compiler's runtime raises and unwinds its own
// C++ exceptions.
constexpr DWORD gccThrow = 0x20474343;
constexpr DWORD gccUnwind = 0x21474343;
constexpr DWORD gccForced = 0x22474343;

}  // namespace

extern "C" int osvGuardThunk(GuardedBody body, void* context, GuardRecord* record);
extern "C" char osvGuardLanding[];

extern "C" EXCEPTION_DISPOSITION osvGuardHandler(EXCEPTION_RECORD* exception, void* establisherFrame,
                                                 CONTEXT* context, DISPATCHER_CONTEXT* dispatcher)
{
    if (exception->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND))
        return ExceptionContinueSearch;
    const DWORD code = exception->ExceptionCode;
    if (code == gccThrow || code == gccUnwind || code == gccForced) return ExceptionContinueSearch;
    GuardRecord* const record = *reinterpret_cast<GuardRecord**>(static_cast<char*>(establisherFrame) + 32);
    record->code = code;
    // Resumes at the landing point with 1 in eax; does not return.
    RtlUnwindEx(establisherFrame, osvGuardLanding, exception, reinterpret_cast<void*>(1), context,
                dispatcher->HistoryTable);
    return ExceptionContinueSearch;
}

// osvGuardThunk(body, context, record): calls body(context) and answers 0,
// or 1 when the handler unwound to the landing point. Its stack is fixed
// after the prologue, so the handler finds the record through the frame.
asm(R"(
    .text
    .globl osvGuardThunk
    .def osvGuardThunk; .scl 2; .type 32; .endef
    .seh_proc osvGuardThunk
osvGuardThunk:
    pushq %rbp
    .seh_pushreg %rbp
    subq $48, %rsp
    .seh_stackalloc 48
    .seh_endprologue
    .seh_handler osvGuardHandler, @except
    movq %r8, 32(%rsp)
    movq %rcx, %rax
    movq %rdx, %rcx
    call *%rax
    xorl %eax, %eax
    .globl osvGuardLanding
osvGuardLanding:
    addq $48, %rsp
    popq %rbp
    ret
    .seh_endproc
)");

namespace {

struct NamedCode {
    DWORD code;
    const char* name;
};

const NamedCode namedCodes[] = {
    {EXCEPTION_ACCESS_VIOLATION, "EXCEPTION_ACCESS_VIOLATION"},
    {EXCEPTION_IN_PAGE_ERROR, "EXCEPTION_IN_PAGE_ERROR"},
    {EXCEPTION_ILLEGAL_INSTRUCTION, "EXCEPTION_ILLEGAL_INSTRUCTION"},
    {EXCEPTION_PRIV_INSTRUCTION, "EXCEPTION_PRIV_INSTRUCTION"},
    {EXCEPTION_INT_DIVIDE_BY_ZERO, "EXCEPTION_INT_DIVIDE_BY_ZERO"},
    {EXCEPTION_INT_OVERFLOW, "EXCEPTION_INT_OVERFLOW"},
    {EXCEPTION_STACK_OVERFLOW, "EXCEPTION_STACK_OVERFLOW"},
    {EXCEPTION_DATATYPE_MISALIGNMENT, "EXCEPTION_DATATYPE_MISALIGNMENT"},
    {EXCEPTION_ARRAY_BOUNDS_EXCEEDED, "EXCEPTION_ARRAY_BOUNDS_EXCEEDED"},
    {EXCEPTION_BREAKPOINT, "EXCEPTION_BREAKPOINT"},
    {EXCEPTION_SINGLE_STEP, "EXCEPTION_SINGLE_STEP"},
    {EXCEPTION_GUARD_PAGE, "EXCEPTION_GUARD_PAGE"},
    {EXCEPTION_INVALID_HANDLE, "EXCEPTION_INVALID_HANDLE"},
    {EXCEPTION_NONCONTINUABLE_EXCEPTION, "EXCEPTION_NONCONTINUABLE_EXCEPTION"},
    {EXCEPTION_INVALID_DISPOSITION, "EXCEPTION_INVALID_DISPOSITION"},
    {EXCEPTION_FLT_DENORMAL_OPERAND, "EXCEPTION_FLT_DENORMAL_OPERAND"},
    {EXCEPTION_FLT_DIVIDE_BY_ZERO, "EXCEPTION_FLT_DIVIDE_BY_ZERO"},
    {EXCEPTION_FLT_INEXACT_RESULT, "EXCEPTION_FLT_INEXACT_RESULT"},
    {EXCEPTION_FLT_INVALID_OPERATION, "EXCEPTION_FLT_INVALID_OPERATION"},
    {EXCEPTION_FLT_OVERFLOW, "EXCEPTION_FLT_OVERFLOW"},
    {EXCEPTION_FLT_STACK_CHECK, "EXCEPTION_FLT_STACK_CHECK"},
    {EXCEPTION_FLT_UNDERFLOW, "EXCEPTION_FLT_UNDERFLOW"},
    // What other compilers raise for a C++ throw.
    {0xE06D7363, "foreign C++ exception"},
};

void setName(GuardedFault& fault, DWORD code)
{
    const char* name = "exception";
    for (const NamedCode& named : namedCodes) {
        if (named.code == code) name = named.name;
    }
    snprintf(fault.name, sizeof fault.name, "%s (0x%lx)", name, static_cast<unsigned long>(code));
}

}  // namespace

bool runGuarded(GuardedBody body, void* context, GuardedFault& fault)
{
    GuardRecord record = {0};
    try {
        if (osvGuardThunk(body, context, &record) == 0) return true;
    } catch (...) {
        snprintf(fault.name, sizeof fault.name, "C++ exception");
        return false;
    }
    // The overflow used up the stack's guard page; without a new one the
    // next overflow would end the process.
    if (record.code == EXCEPTION_STACK_OVERFLOW) _resetstkoflw();
    setName(fault, record.code);
    return false;
}
