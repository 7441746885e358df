#ifndef ORVAK_API_ORVAK_EXTENSION_H
#define ORVAK_API_ORVAK_EXTENSION_H

/*
 * What a native library that a world loads with call_ext() may use of the server. It is plain C, so that a library can
 * be written in any language that calls C.
 *
 * A world calls a library function in one of two forms. Named plainly, it gets texts and gives one back:
 *
 *     const char* name(int32_t count, const char** texts);
 *
 * Named with "orvak:" in front, it gets values and gives one back, by value:
 *
 *     COrvakValue name(int32_t count, COrvakValue* values);
 *
 * The values and texts that it is given stay the server's, for the call only. The text that it returns in the plain
 * form stays the library's, and the server copies it; the value that it returns in the value form becomes the
 * server's, which frees it.
 *
 * Values and lists live in the library's memory and may be made and freed on any thread. The functions beginning
 * Orvak_ reach the world. On the world's own thread, where the world calls the library, they act at once. On any
 * other thread those that give something back wait until the world thread has run them, and those that only change
 * the world are queued and return at once. A thread that the world thread waits for must not call them, for the
 * world thread runs queued calls only between its other work.
 *
 * A null pointer where a value is read counts as a null value, and one given to a function that only sets or frees does
 * nothing. A function that can fail fails with "missing argument" where it would write through a null pointer or take
 * a count of items without them, and with "bad list" for a list whose count exceeds its capacity or that has room and
 * no items.
 *
 * Failures give false or 0 and replace the calling thread's last error. A reference to an object that the world
 * handed out lasts until the end of the world's next tick, unless OrvakValue_IncRef keeps it until
 * OrvakValue_DecRef.
 */

#include <stdbool.h>
#include <stdint.h>

#if defined(__GNUC__)
#define ORVAK_EXPORT __attribute__((visibility("default")))
#else
#define ORVAK_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The types of a value. Every type that is not null, text or number is a reference, whose datum is an id. */
enum {
    ORVAK_NULL = 0x00,
    ORVAK_TURF = 0x01,
    ORVAK_OBJ = 0x02,
    ORVAK_MOB = 0x03,
    ORVAK_AREA = 0x04,
    ORVAK_CLIENT = 0x05,
    ORVAK_TEXT = 0x06,
    ORVAK_LIST = 0x0F,
    ORVAK_DATUM = 0x21,
    ORVAK_NUMBER = 0x2A,
    ORVAK_POINTER = 0x3C
};

/* One value. A text is held in a counted block that the functions below make; never set `text` by hand. */
typedef struct COrvakValue {
    uint8_t type;
    union {
        float number;
        uint32_t ref;
        char* text;
    } data;
} COrvakValue;

/* A growable array of values, which it owns: items below `count` are freed with the list. */
typedef struct COrvakValueList {
    COrvakValue* items;
    uint32_t count;
    uint32_t capacity;
} COrvakValueList;

/* A place on the map, counted from 1. All three 0 is no place. */
typedef struct COrvakXYZ {
    int16_t x;
    int16_t y;
    int16_t z;
} COrvakXYZ;

/* Values. None of these reaches the world but IncRef and DecRef. */

ORVAK_EXPORT void OrvakValue_Init(COrvakValue* value); /* null, without freeing what it held */
ORVAK_EXPORT void OrvakValue_InitNum(COrvakValue* value, float number);
/* A copy of the text; a null text gives a text value that holds none. */
ORVAK_EXPORT bool OrvakValue_InitStr(COrvakValue* value, const char* text);
/* Type ORVAK_TEXT gives null. */
ORVAK_EXPORT void OrvakValue_InitRef(COrvakValue* value, uint8_t type, uint32_t ref);
ORVAK_EXPORT void OrvakValue_Free(COrvakValue* value);
ORVAK_EXPORT void OrvakValue_CopyFrom(COrvakValue* destination, const COrvakValue* source);
/* The source is left null. */
ORVAK_EXPORT void OrvakValue_MoveFrom(COrvakValue* destination, COrvakValue* source);

ORVAK_EXPORT uint8_t OrvakValue_Type(const COrvakValue* value);
ORVAK_EXPORT bool OrvakValue_IsNull(const COrvakValue* value);
ORVAK_EXPORT bool OrvakValue_IsNum(const COrvakValue* value);
ORVAK_EXPORT bool OrvakValue_IsStr(const COrvakValue* value);
ORVAK_EXPORT bool OrvakValue_IsList(const COrvakValue* value);
ORVAK_EXPORT float OrvakValue_GetNum(const COrvakValue* value); /* 0 for any other type */
/* Null for any other type. It lasts as long as the value holds it. */
ORVAK_EXPORT const char* OrvakValue_GetStr(const COrvakValue* value);
ORVAK_EXPORT uint32_t OrvakValue_GetRef(const COrvakValue* value); /* 0 for null, text and numbers */

ORVAK_EXPORT void OrvakValue_SetNum(COrvakValue* value, float number);
ORVAK_EXPORT bool OrvakValue_SetStr(COrvakValue* value, const char* text);
ORVAK_EXPORT void OrvakValue_SetRef(COrvakValue* value, uint8_t type, uint32_t ref);

/* Texts by their characters, numbers as numbers, references by their ids. */
ORVAK_EXPORT bool OrvakValue_Equals(const COrvakValue* a, const COrvakValue* b);

/* Keeps the object that the value names alive, once more, until as many DecRefs. */
ORVAK_EXPORT void OrvakValue_IncRef(const COrvakValue* value);
ORVAK_EXPORT void OrvakValue_DecRef(const COrvakValue* value);

/* Lists. Indexes count from 0. */

ORVAK_EXPORT void OrvakValueList_Init(COrvakValueList* list); /* empty, without freeing what it held */
ORVAK_EXPORT bool OrvakValueList_InitCount(COrvakValueList* list, uint32_t count); /* so many nulls */
ORVAK_EXPORT void OrvakValueList_Free(COrvakValueList* list);
ORVAK_EXPORT bool OrvakValueList_CopyFrom(COrvakValueList* destination, const COrvakValueList* source);
/* The source is left empty. */
ORVAK_EXPORT void OrvakValueList_MoveFrom(COrvakValueList* destination, COrvakValueList* source);
ORVAK_EXPORT bool OrvakValueList_SetCount(COrvakValueList* list, uint32_t count);
ORVAK_EXPORT bool OrvakValueList_SetCapacity(COrvakValueList* list, uint32_t capacity);
ORVAK_EXPORT bool OrvakValueList_Add(COrvakValueList* list, const COrvakValue* value);
/* A negative index adds at the end. */
ORVAK_EXPORT bool OrvakValueList_InsertAt(COrvakValueList* list, int32_t index, const COrvakValue* value);
/* Replaces `deleteCount` items at `index` (the end, if negative) by copies of `insertCount` items. */
ORVAK_EXPORT bool OrvakValueList_Splice(COrvakValueList* list, int32_t index, uint32_t deleteCount,
                                        const COrvakValue* items, uint32_t insertCount);
/* Gives how many went. */
ORVAK_EXPORT uint32_t OrvakValueList_RemoveAt(COrvakValueList* list, uint32_t index, uint32_t count);

/* The world. Results are written to the last argument. */

/* The server's version and build; either pointer may be null. */
ORVAK_EXPORT void Orvak_GetVersion(uint32_t* version, uint32_t* build);
/* The calling thread's last failure, or null when it has had none. */
ORVAK_EXPORT const char* Orvak_LastError(void);

/* The id of a text that the world holds, or 0xFFFF. */
ORVAK_EXPORT uint32_t Orvak_GetStrId(const char* text);

ORVAK_EXPORT bool Orvak_ReadVar(const COrvakValue* object, const char* name, COrvakValue* result);
ORVAK_EXPORT bool Orvak_ReadVarByStrId(const COrvakValue* object, uint32_t name, COrvakValue* result);
ORVAK_EXPORT bool Orvak_WriteVar(const COrvakValue* object, const char* name, const COrvakValue* value);
ORVAK_EXPORT bool Orvak_WriteVarByStrId(const COrvakValue* object, uint32_t name, const COrvakValue* value);

ORVAK_EXPORT bool Orvak_CreateList(COrvakValue* result);
/* The items of a list, or the new items of one. */
ORVAK_EXPORT bool Orvak_ReadList(const COrvakValue* list, COrvakValueList* result);
ORVAK_EXPORT bool Orvak_WriteList(const COrvakValue* list, const COrvakValueList* items);
/* list[index], as a script writes it: from 1, or by key. */
ORVAK_EXPORT bool Orvak_ReadListIndex(const COrvakValue* list, const COrvakValue* index, COrvakValue* result);
ORVAK_EXPORT bool Orvak_WriteListIndex(const COrvakValue* list, const COrvakValue* index, const COrvakValue* value);

ORVAK_EXPORT bool Orvak_ReadPointer(const COrvakValue* pointer, COrvakValue* result);
ORVAK_EXPORT bool Orvak_WritePointer(const COrvakValue* pointer, const COrvakValue* value);

/* Off the world thread the proc runs later, and the result is null. An unknown name calls nothing. The result may be
 * null, to let the proc's go. */
ORVAK_EXPORT bool Orvak_CallProc(const COrvakValue* object, const char* name, const COrvakValue* arguments,
                                 uint32_t count, COrvakValue* result);
ORVAK_EXPORT bool Orvak_CallProcByStrId(const COrvakValue* object, uint32_t name, const COrvakValue* arguments,
                                        uint32_t count, COrvakValue* result);

/* new type(arguments...), and new type(arglist). */
ORVAK_EXPORT bool Orvak_New(const COrvakValue* type, const COrvakValue* arguments, uint32_t count, COrvakValue* result);
ORVAK_EXPORT bool Orvak_NewArglist(const COrvakValue* type, const COrvakValue* arguments, COrvakValue* result);

ORVAK_EXPORT bool Orvak_Length(const COrvakValue* value, COrvakValue* result);
/* locate(type) in container, or in the world when the container is null. */
ORVAK_EXPORT bool Orvak_LocateIn(const COrvakValue* type, const COrvakValue* container, COrvakValue* result);
ORVAK_EXPORT bool Orvak_LocateXYZ(const COrvakXYZ* place, COrvakValue* result);
/* The turfs between two corners. */
ORVAK_EXPORT bool Orvak_Block(const COrvakXYZ* corner, const COrvakXYZ* otherCorner, COrvakValueList* result);
/* Where an atom is; 0, 0, 0 when it is on no turf. */
ORVAK_EXPORT bool Orvak_XYZ(const COrvakValue* atom, COrvakXYZ* result);

/* The references that the world holds, less this one. */
ORVAK_EXPORT bool Orvak_Refcount(const COrvakValue* value, COrvakValue* result);
/* False, with the value made null, when its object is gone. */
ORVAK_EXPORT bool Orvak_TestRef(COrvakValue* value);
/* As "[value]" in a script. */
ORVAK_EXPORT bool Orvak_ToString(const COrvakValue* value, COrvakValue* result);

#ifdef __cplusplus
}
#endif

#endif
