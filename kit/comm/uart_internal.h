// The UART driver's operations, shared among its files: the U column of the
// driver table, the presence tests and the interrupt entries.
#pragma once
#include "kit/comm/driver_table.h"
#include "kit/comm/port_record.h"
#include "platform/machine.h"
#include "platform/uart_registers.h"

namespace uart {

inline uint8_t In(const PortRecord* port, uint8_t reg) {
  return platform::InPort(static_cast<uint16_t>(port->BaseAddress + reg));
}
inline void Out(const PortRecord* port, uint8_t reg, uint8_t value) {
  platform::OutPort(static_cast<uint16_t>(port->BaseAddress + reg), value);
}

// The bound of every wait for the transmitter: at most this many reads of
// the line status. Those waits may run with interrupts off (the BIOS tick
// stands still then), so they are counted in reads, not in ticks; on the ISA
// bus a read takes at least a microsecond, so the bound is well over one
// character time at 1200 bit/s and above, and a UART that never becomes ready
// costs the program a fraction of a second instead of hanging it.
const uint16_t kTransmitterPolls = 65535;
// Waits until the line-status bits in `bits` are set, within the bound;
// false when the bound ran out. The error bits it reads on the way are kept
// in LineStatus.
bool WaitForLineStatus(PortRecord* port, uint8_t bits);
// Reads the line status, keeping its error bits in LineStatus (and a break
// in BreakSeen): a read clears them in the UART.
uint8_t TakeLineStatus(PortRecord* port);

bool UartPresent(uint16_t base);
bool InterruptEnableWritable(uint16_t base);
// Port numbers 2 and 3 take the PS/2 or the AT set as Com34Mode says.
void ChoosePort23Resources(uint8_t portNumber);

// Interrupt entries 1..8: entry k serves the port in slot k.
const uint8_t kInterruptEntryCount = 8;
void PrepareInterruptEntries();
bool InterruptEntryFree(uint8_t entry);
void TakeInterruptEntry(uint8_t entry);
// Points the port's vector at its entry; false when the platform has no
// stub left.
bool HookInterruptEntry(PortRecord* port);
// Puts back the vector and mask bit the hook replaced; nothing when the
// entry is not hooked.
void UnhookInterruptEntry(PortRecord* port);
bool InterruptEntryHooked(const PortRecord* port);
// Unhooks and frees the entry.
void FreeInterruptEntry(PortRecord* port);

// The common interrupt service for one port.
void ServePort(PortRecord* port);
// Sends the next queued character unless output is held. It writes only
// into an empty holding register: with the register still full the
// character stays queued and the transmitter-empty interrupt, which the
// step turns on, brings the step back.
void TransmitStep(PortRecord* port);
// Writes one character as soon as the holding register takes it, within
// the bound; false (nothing written) when the bound ran out.
bool SendNow(PortRecord* port, uint8_t ch);
// Sends the flow character XoffSent now asks for (XoffChar when 1, XonChar
// when 0), at once or, when the holding register stays full, at the next
// transmitter-empty interrupt. A character still waiting when the opposite
// one is asked for is dropped instead: the remote never saw it.
void SendFlowChar(PortRecord* port);
// Sends what waited for a break to end: the pending flow character first,
// then the queued output. Called with interrupts off.
void ResumeAfterBreak(PortRecord* port);
// Lets a remote this side holds send again: the lines in HwInMask go back
// to their levels for sending (HwInHeld), XON follows an XOFF sent
// (XoffSent). Each does nothing when the remote is not held that way.
void ReleaseHeldLines(PortRecord* port);
void ReleaseRemoteXoff(PortRecord* port);

void OpenPortWith(PortHandle& handle, uint8_t portNumber, uint32_t baud, uint8_t parity, uint8_t dataBits,
                  uint8_t stopBits, uint16_t inSize, uint16_t outSize, uint16_t options);
void OpenPort(PortHandle& handle, uint8_t portNumber, uint16_t inSize, uint16_t outSize);
void ClosePort(PortHandle& handle);
void SetLine(PortRecord* port, uint32_t baud, uint8_t parity, uint8_t dataBits, uint8_t stopBits);
void GetLine(PortRecord* port, uint32_t& baud, uint8_t& parity, uint8_t& dataBits, uint8_t& stopBits,
             bool fromDevice);
void SetModemControl(PortRecord* port, bool dtr, bool rts);
void GetModemControl(PortRecord* port, bool& dtr, bool& rts);
void GetChar(PortRecord* port, uint8_t& ch);
void PeekChar(PortRecord* port, uint8_t& ch, uint16_t position);
void PutChar(PortRecord* port, uint8_t ch);
// The block form of PutChar (see ::PutBlock).
uint16_t PutBlock(PortRecord* port, const uint8_t* bytes, uint16_t count);
void StartTransmit(PortRecord* port);
bool CharReady(PortRecord* port);
bool TransmitReady(PortRecord* port);
void SendBreak(PortRecord* port);
void ActivatePort(PortRecord* port, bool hookVector);
void DeactivatePort(PortRecord* port, bool restoreVector);
void SaveUartState(PortRecord* port, UartState& state);
void RestoreUartState(PortRecord* port, UartState& state);
uint8_t GetLineStatus(PortRecord* port);
uint8_t GetModemStatus(PortRecord* port);
void SetHardwareFlow(PortRecord* port, bool enable, uint16_t stopAt, uint16_t resumeAt, uint16_t options);
uint8_t HardwareFlowState(PortRecord* port);
void SetSoftwareFlow(PortRecord* port, bool enable, uint16_t stopAt, uint16_t resumeAt, uint16_t options);
uint8_t SoftwareFlowState(PortRecord* port);
void SetFlowChars(PortRecord* port, uint8_t xon, uint8_t xoff, bool resume);
void BufferStatus(PortRecord* port, uint16_t& inFree, uint16_t& outFree, uint16_t& inUsed, uint16_t& outUsed);
void FlushBuffers(PortRecord* port, bool input, bool output);
void SetPortResources(uint8_t portNumber, uint16_t base, uint8_t irq, uint8_t vector);

}  // namespace uart
