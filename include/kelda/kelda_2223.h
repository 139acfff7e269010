/*
 * KELDA 2022/23 grouping plug-in: the host interface.
 *
 * This header is the whole public interface of the library. A host loads the
 * library, looks the functions below up by name and calls them in this order:
 *
 *   1. CS_Prepare(dir), with the data directory. `dir` is a path prefix
 *      to which the six data file names are appended as they are, so it must
 *      end in a path separator. On Windows `dir` may be UTF-8 (any letter,
 *      also outside the ANSI code page, and longer than MAX_PATH); text that
 *      is not valid UTF-8 is read in the ANSI code page. Returns true only
 *      when every data file loaded and both grouping modes prepared. A null
 *      `dir` returns false and changes nothing. Each call reads the data files'
 *      key from the environment variable KELDA_DATA_KEY when it is set and not
 *      empty, else uses the built-in default key.
 *      The key holds at most 72 bytes: with a longer one CS_Prepare returns
 *      false.
 *   2. Any number of CS_Process and CS_GetSchema calls, on many threads at
 *      once.
 *
 * Reloading: CS_Prepare may be called again at any time, from any thread,
 * also while CS_Process and CS_GetSchema calls run. Each CS_Prepare builds a
 * new release (the six tables and both modes) aside and then publishes it,
 * or publishes the failed state when it returns false (spells are declined
 * with "Internal grouping processor error" once a preparation has ever
 * loaded its data, and the group name is unknown before that). Every
 * CS_Process and CS_GetSchema answer comes wholly from the release that was
 * published when the call started; calls that start after CS_Prepare
 * returned see its release; no call waits for a preparation. Two CS_Prepare
 * calls run one after the other. CS_Prepare returns once the calls still
 * reading the previous release have finished, and frees it: while it loads,
 * the old and the new release are both in memory. In the 32-bit DLL on a
 * national-scale release (20 MB of data files) one preparation peaked at
 * about 45 MB of private memory and a reload, with both releases alive, at
 * about 55 MB.
 *
 * Buffers: the host owns every buffer. CS_Process and CS_GetSchema write a
 * NUL-terminated JSON text into `buffer` and never write outside
 * `buffer[0 .. bufferSize-1]`. Both return the number of characters the
 * complete text needs: the text length plus 1 when it fit with its NUL, else
 * the full text length without the NUL (the buffer then holds its first
 * bufferSize-1 characters and a NUL). A result >= bufferSize may mean a cut
 * text: retry with a buffer of result + 1 bytes. The count stops at
 * 4294967295 (UINT32_MAX): that result means the text is longer than any
 * buffer can hold and the request cannot be answered; never retry with
 * result + 1, which would wrap to 0. The time a request takes follows its
 * size and the size of its answer ("ExtraEpisodeItems" names without a
 * field type write nothing and cost no time per episode).
 *
 *   CS_Process: `request` is a NUL-terminated UTF-8 JSON text (may be null).
 *     A request that is not a well-formed grouping request is answered "{}"
 *     (result 3). `reserved` is never read. A result of 0 means no answer:
 *     the buffer is null or below 256 bytes (untouched), or memory ran out
 *     (the buffer holds "{}" and its NUL).
 *   CS_GetSchema: any buffer size works; a null buffer or a zero size stores
 *     nothing and returns the full length. A result of 0 means memory ran
 *     out.
 *
 * Exhausted memory never ends the process: CS_Prepare then returns false
 * and publishes the failed state, and the next call with memory available
 * works.
 *
 * The returned texts of CS_PluginName, CS_ProtocolFormat and CS_Description,
 * and the pointers in PluginInfo, are static and stay valid while the library
 * is loaded. No function throws or aborts on any input.
 *
 * GetPlugin returns the one processor object, owned by the library; the host
 * never deletes it. Its virtual functions are the same operations as the
 * CS_ functions. The processor and its published release are never
 * destroyed, not even at process exit or when the library is unloaded, so
 * threads a host leaves grouping while it exits never meet freed state.
 */
#ifndef KELDA_KELDA_2223_H_
#define KELDA_KELDA_2223_H_

#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#if defined(_WIN32)
#if defined(KELDA_BUILDING_PLUGIN)
#define KELDA_API __declspec(dllexport)
#else
#define KELDA_API __declspec(dllimport)
#endif
#else
#define KELDA_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct PluginInfo {
  int32_t versionMajor;
  int32_t versionMinor;
  const char* pluginName;
  const char* pluginKind;
  const char* protocolFormat;
  const char* description;
} PluginInfo;

#ifdef __cplusplus
class IProcessor;
#else
typedef struct IProcessor IProcessor;
#endif

KELDA_API int32_t GetVersion(void);
KELDA_API PluginInfo Info(void);
KELDA_API IProcessor* GetPlugin(void);
KELDA_API const char* CS_PluginName(void);
KELDA_API const char* CS_ProtocolFormat(void);
KELDA_API const char* CS_Description(void);
KELDA_API int32_t CS_VersionMjr(void);
KELDA_API int32_t CS_VersionMnr(void);
KELDA_API bool CS_Prepare(const char* directory);
KELDA_API uint32_t CS_Process(int32_t reserved, const char* request, char* buffer,
                              uint32_t bufferSize);
KELDA_API uint32_t CS_GetSchema(char* buffer, uint32_t bufferSize);

#ifdef __cplusplus
}  // extern "C"

// The processor as an object. Slot order: destructor, Process, GetSchema,
// Prepare. The copy operations copy nothing; the class has no data.
#if defined(_WIN32)
// The Windows table has the layout that the platform's own compiler gives a
// class declared with a virtual destructor, so a host built with that
// compiler may call through such a declaration: slot 0 is that compiler's
// deleting destructor (one function taking a flags word) and every slot
// uses the member calling convention. The library owns the processor, so
// slot 0 destroys and frees nothing and returns the object; the destructor
// itself is not for hosts.
class KELDA_API IProcessor {
 public:
  IProcessor();
  IProcessor(const IProcessor& other);
  IProcessor& operator=(const IProcessor& other);
  virtual void* __thiscall DeletingDestructor(unsigned int flags);

  virtual uint32_t __thiscall Process(int32_t reserved, const char* request, char* buffer,
                                      uint32_t bufferSize) = 0;
  virtual uint32_t __thiscall GetSchema(char* buffer, uint32_t bufferSize) = 0;
  virtual bool __thiscall Prepare(const char* directory) = 0;

 protected:
  ~IProcessor();
};
#else
class KELDA_API IProcessor {
 public:
  IProcessor();
  IProcessor(const IProcessor& other);
  IProcessor& operator=(const IProcessor& other);
  virtual ~IProcessor();

  virtual uint32_t Process(int32_t reserved, const char* request, char* buffer,
                           uint32_t bufferSize) = 0;
  virtual uint32_t GetSchema(char* buffer, uint32_t bufferSize) = 0;
  virtual bool Prepare(const char* directory) = 0;
};
#endif  // _WIN32
#endif  // __cplusplus

#endif  // KELDA_KELDA_2223_H_
