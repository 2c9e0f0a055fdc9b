// File permissions as an ordinary user meets them: while the object lives,
// the calling thread runs without the capabilities that let root read and
// write past them. For a user without those capabilities it changes nothing.
#pragma once

class PermissionChecks {
public:
    PermissionChecks();
    ~PermissionChecks();

    PermissionChecks(const PermissionChecks&) = delete;
    PermissionChecks& operator=(const PermissionChecks&) = delete;

    // The capabilities are out of the thread's effective set (or were never in it).
    bool isOn() const { return m_on; }

private:
    void* m_saved = nullptr;
    bool m_on = false;
};
