/* A native library in plain C, as a game's author would write one, for the tests of worlds that call it. */

#include <pthread.h>
#include <stdio.h>
#include <string.h>

#include "api/orvak_extension.h"

static COrvakValue Null(void) {
    COrvakValue value;
    OrvakValue_Init(&value);
    return value;
}

static COrvakValue Number(float number) {
    COrvakValue value;
    OrvakValue_InitNum(&value, number);
    return value;
}

/* The plain form: "hello, " and the first text. */
ORVAK_EXPORT const char* greet(int32_t count, const char** texts) {
    static char greeting[256];
    snprintf(greeting, sizeof greeting, "hello, %s", count > 0 ? texts[0] : "nobody");
    return greeting;
}

/* The sum of the numbers among the values. */
ORVAK_EXPORT COrvakValue add(int32_t count, COrvakValue* values) {
    float sum = 0;
    for (int32_t index = 0; index < count; ++index) sum += OrvakValue_GetNum(&values[index]);
    return Number(sum);
}

/* An object's name and visits, as one text; and one more visit. */
ORVAK_EXPORT COrvakValue describe(int32_t count, COrvakValue* values) {
    COrvakValue name = Null(), visits = Null(), result = Null();
    if (count < 1 || !Orvak_ReadVar(&values[0], "name", &name) || !Orvak_ReadVar(&values[0], "visits", &visits)) {
        OrvakValue_InitStr(&result, Orvak_LastError());
        return result;
    }
    char text[256];
    snprintf(text, sizeof text, "%s %g", OrvakValue_GetStr(&name), OrvakValue_GetNum(&visits));
    OrvakValue_SetNum(&visits, OrvakValue_GetNum(&visits) + 1);
    Orvak_WriteVar(&values[0], "visits", &visits);
    OrvakValue_InitStr(&result, text);
    OrvakValue_Free(&name);
    return result;
}

/* Turns a list round in place, and gives its length. A value that is no list gives the error. */
ORVAK_EXPORT COrvakValue reverse(int32_t count, COrvakValue* values) {
    COrvakValueList items;
    OrvakValueList_Init(&items);
    COrvakValue result = Null();
    if (count < 1 || !Orvak_ReadList(&values[0], &items)) {
        OrvakValue_InitStr(&result, Orvak_LastError());
        return result;
    }
    for (uint32_t low = 0, high = items.count; high-- > low + 1; ++low) {
        COrvakValue swapped = items.items[low];
        items.items[low] = items.items[high];
        items.items[high] = swapped;
    }
    Orvak_WriteList(&values[0], &items);
    result = Number((float)items.count);
    OrvakValueList_Free(&items);
    return result;
}

/* A new list that gives the position of each value: list(a = 1, b = 2). */
ORVAK_EXPORT COrvakValue positions(int32_t count, COrvakValue* values) {
    COrvakValue list = Null();
    if (!Orvak_CreateList(&list)) return list;
    for (int32_t index = 0; index < count; ++index) {
        const COrvakValue position = Number((float)(index + 1));
        Orvak_WriteListIndex(&list, &values[index], &position);
    }
    return list;
}

/* The item of a list, or of a list that a pointer leads to, at an index; and whether the value reads as a list
   whole: "6 bad list" for a pointer to list(5, 6) at 2. */
ORVAK_EXPORT COrvakValue item_at(int32_t count, COrvakValue* values) {
    COrvakValue item = Null(), result = Null();
    if (count < 2 || !Orvak_ReadListIndex(&values[0], &values[1], &item)) {
        OrvakValue_InitStr(&result, Orvak_LastError());
        return result;
    }
    COrvakValueList items;
    OrvakValueList_Init(&items);
    const int isList = Orvak_ReadList(&values[0], &items);
    char text[256];
    snprintf(text, sizeof text, "%g %s", OrvakValue_GetNum(&item), isList ? "list" : Orvak_LastError());
    OrvakValueList_Free(&items);
    OrvakValue_InitStr(&result, text);
    return result;
}

/* Calls the named proc of an object: its result, or "failed", whether the result was left null, and the error. */
ORVAK_EXPORT COrvakValue try_call(int32_t count, COrvakValue* values) {
    COrvakValue returned = Null(), result = Null();
    if (count < 2) return result;
    if (Orvak_CallProc(&values[0], OrvakValue_GetStr(&values[1]), NULL, 0, &returned)) return returned;
    char text[256];
    snprintf(text, sizeof text, "failed %s %s", OrvakValue_IsNull(&returned) ? "null" : "kept", Orvak_LastError());
    OrvakValue_InitStr(&result, text);
    return result;
}

/* A thread of the library's own, which reads a counter's count and reports one more through the counter's Report. */
static pthread_t worker;
static COrvakValue counter;
static int workerSucceeded;

static void* Work(void* unused) {
    (void)unused;
    COrvakValue count = Null(), result = Null();
    if (Orvak_ReadVar(&counter, "count", &count)) {
        const COrvakValue next = Number(OrvakValue_GetNum(&count) + 1);
        workerSucceeded = Orvak_CallProc(&counter, "Report", &next, 1, &result) && OrvakValue_IsNull(&result);
    }
    OrvakValue_DecRef(&counter);
    return NULL;
}

ORVAK_EXPORT COrvakValue start_worker(int32_t count, COrvakValue* values) {
    if (count < 1) return Null();
    OrvakValue_CopyFrom(&counter, &values[0]);
    OrvakValue_IncRef(&counter);
    return Number(pthread_create(&worker, NULL, Work, NULL) == 0);
}

/* 1 when the worker did all that it meant to. */
ORVAK_EXPORT COrvakValue join_worker(int32_t count, COrvakValue* values) {
    (void)count;
    (void)values;
    pthread_join(worker, NULL);
    return Number((float)workerSucceeded);
}
