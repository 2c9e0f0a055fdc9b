// The fault guard on Windows x64: a small function whose frame carries an
// exception handler of its own (table-based SEH). The system asks that
// handler only after every frame of the guarded code declined the
// exception; it then unwinds to the guard's landing point with the
// exception's code. The compiler's own C++ exceptions pass on to the C++
// catch around it.
//
// A stack overflow may leave too little stack for that search: then a
// vectored handler, asked first, resumes at the innermost guard's landing
// point at once, with the registers the guard kept.
#include "platform/FaultGuard.h"

#include <malloc.h>
#include <stddef.h>
#include <stdio.h>

#include "PlatformSurface.h"

namespace {

// What a guard keeps, at [establisher frame + 32] for its frame handler and
// in a thread slot for the vectored one: the fault's code, the guard outside
// it, and the thunk's registers after its prologue.
struct GuardRecord {
    DWORD code;
    DWORD64 rbx, rdi, rsi, r12, r13, r14, r15, rsp;
    GuardRecord* outer;
    M128A xmm[10];  // xmm6 to xmm15
};
static_assert(offsetof(GuardRecord, rbx) == 8 && offsetof(GuardRecord, rsp) == 64 &&
                  offsetof(GuardRecord, xmm) == 80,
              "the thunk's offsets");

// The codes under which this compiler's runtime raises and unwinds its own
// C++ exceptions.
constexpr DWORD gccThrow = 0x20474343;
constexpr DWORD gccUnwind = 0x21474343;
constexpr DWORD gccForced = 0x22474343;

// With less stack than this left above the stack's end, an overflow goes to
// the vectored handler: the search for frame handlers needs several pages,
// and some systems leave only one after an overflow whatever the thread's
// guarantee.
constexpr DWORD64 frameSearchRoom = 16 * 1024;
// What the thread's guarantee asks for: room to handle an overflow where
// the system keeps it, so that frame handlers are asked first.
constexpr ULONG overflowReserve = 64 * 1024;

}  // namespace

extern "C" int osvGuardThunk(GuardedBody body, void* context, GuardRecord* record);
extern "C" char osvGuardLanding[];

namespace {

// The context resumes at the landing point as the thunk left it, with 1 in eax.
void resumeAtLanding(CONTEXT* context, const GuardRecord* record)
{
    context->Rbx = record->rbx;
    context->Rdi = record->rdi;
    context->Rsi = record->rsi;
    context->R12 = record->r12;
    context->R13 = record->r13;
    context->R14 = record->r14;
    context->R15 = record->r15;
    context->Rsp = record->rsp;
    M128A* const xmm = &context->Xmm6;
    for (int i = 0; i < 10; ++i) xmm[i] = record->xmm[i];
    context->Rip = reinterpret_cast<DWORD64>(osvGuardLanding);
    context->Rax = 1;
}

// The innermost guard of each thread, for the vectored handler.
class GuardSlot {
public:
    GuardSlot() : m_slot(TlsAlloc()), m_handler(AddVectoredExceptionHandler(1, &onOverflow)) {}
    ~GuardSlot()
    {
        if (m_handler != nullptr) RemoveVectoredExceptionHandler(m_handler);
        if (m_slot != TLS_OUT_OF_INDEXES) TlsFree(m_slot);
    }
    GuardSlot(const GuardSlot&) = delete;
    GuardSlot& operator=(const GuardSlot&) = delete;

    GuardRecord* innermost() const
    {
        return m_slot == TLS_OUT_OF_INDEXES ? nullptr : static_cast<GuardRecord*>(TlsGetValue(m_slot));
    }
    void setInnermost(GuardRecord* record) const
    {
        if (m_slot != TLS_OUT_OF_INDEXES) TlsSetValue(m_slot, record);
    }

private:
    static LONG CALLBACK onOverflow(EXCEPTION_POINTERS* pointers);

    DWORD m_slot;
    void* m_handler;
};

GuardSlot& guardSlot()
{
    static GuardSlot slot;
    return slot;
}

LONG CALLBACK GuardSlot::onOverflow(EXCEPTION_POINTERS* pointers)
{
    if (pointers->ExceptionRecord->ExceptionCode != EXCEPTION_STACK_OVERFLOW)
        return EXCEPTION_CONTINUE_SEARCH;
    GuardRecord* const record = guardSlot().innermost();
    if (record == nullptr) return EXCEPTION_CONTINUE_SEARCH;
    CONTEXT* const context = pointers->ContextRecord;
    ULONG_PTR low = 0, high = 0;
    GetCurrentThreadStackLimits(&low, &high);
    const DWORD64 left = context->Rsp - low;
    if (left >= frameSearchRoom) return EXCEPTION_CONTINUE_SEARCH;
    record->code = EXCEPTION_STACK_OVERFLOW;
    resumeAtLanding(context, record);
    return EXCEPTION_CONTINUE_EXECUTION;
}

}  // namespace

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
// or 1 when a handler resumed at the landing point. Its stack is fixed after
// the prologue, so the frame handler finds the record through the frame.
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
    movq %rbx, 8(%r8)
    movq %rdi, 16(%r8)
    movq %rsi, 24(%r8)
    movq %r12, 32(%r8)
    movq %r13, 40(%r8)
    movq %r14, 48(%r8)
    movq %r15, 56(%r8)
    movq %rsp, 64(%r8)
    movdqu %xmm6, 80(%r8)
    movdqu %xmm7, 96(%r8)
    movdqu %xmm8, 112(%r8)
    movdqu %xmm9, 128(%r8)
    movdqu %xmm10, 144(%r8)
    movdqu %xmm11, 160(%r8)
    movdqu %xmm12, 176(%r8)
    movdqu %xmm13, 192(%r8)
    movdqu %xmm14, 208(%r8)
    movdqu %xmm15, 224(%r8)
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

void reserveStackForOverflow()
{
    static thread_local bool reserved = false;
    if (reserved) return;
    reserved = true;
    ULONG size = overflowReserve;
    SetThreadStackGuarantee(&size);
}

}  // namespace

// No signal masks here.
GuardedCallsScope::GuardedCallsScope() : m_outer(nullptr), m_mask() {}

GuardedCallsScope::~GuardedCallsScope() = default;

bool runGuarded(GuardedBody body, void* context, GuardedFault& fault)
{
    reserveStackForOverflow();
    const GuardSlot& slot = guardSlot();
    GuardRecord record = {};
    record.outer = slot.innermost();
    slot.setInnermost(&record);
    int faulted = 0;
    try {
        faulted = osvGuardThunk(body, context, &record);
    } catch (...) {
        slot.setInnermost(record.outer);
        snprintf(fault.name, sizeof fault.name, "C++ exception");
        return false;
    }
    slot.setInnermost(record.outer);
    if (faulted == 0) return true;
    // The overflow used up the stack's guard page; without a new one the
    // next overflow would end the process.
    if (record.code == EXCEPTION_STACK_OVERFLOW) _resetstkoflw();
    setName(fault, record.code);
    return false;
}
